// A popup open while the map changes size is laid out again (which pans it
// back into view) for as long as it is open, and no longer: closed popups
// leave nothing listening on the map.
import test from "node:test";
import assert from "node:assert/strict";
import { keepPopupInside } from "../../dist/js/popup_fit.mjs";

// Just enough of Leaflet's events: on, off, fire.
function emitter(extra = {}) {
  const handlers = {};
  return {
    ...extra,
    on(type, fn) {
      (handlers[type] = handlers[type] || []).push(fn);
      return this;
    },
    off(type, fn) {
      handlers[type] = (handlers[type] || []).filter((h) => h !== fn);
      return this;
    },
    fire(type) {
      for (const fn of [...(handlers[type] || [])]) fn();
    },
    count: (type) => (handlers[type] || []).length,
  };
}

function fakePopup() {
  const popup = emitter({ open: true, updates: 0 });
  popup.isOpen = () => popup.open;
  popup.update = () => { popup.updates += 1; };
  return popup;
}

test("an open popup is laid out again at each change of the map's size, until it is closed", () => {
  const map = emitter();
  const first = keepPopupInside(map, fakePopup());
  map.fire("resize");
  map.fire("resize");
  assert.equal(first.updates, 2);

  // Opening another closes the first (Leaflet removes it): only the new one follows.
  first.open = false;
  first.fire("remove");
  const second = keepPopupInside(map, fakePopup());
  map.fire("resize");
  assert.deepEqual([first.updates, second.updates], [2, 1]);
  assert.equal(map.count("resize"), 1, "nothing is left listening for a closed popup");

  second.open = false;
  second.fire("remove");
  map.fire("resize");
  assert.equal(second.updates, 1);
  assert.equal(map.count("resize"), 0);
});

test("a popup not open (yet, or any more) is not laid out", () => {
  const map = emitter();
  const popup = fakePopup();
  popup.open = false;
  keepPopupInside(map, popup);
  map.fire("resize");
  assert.equal(popup.updates, 0);
});
