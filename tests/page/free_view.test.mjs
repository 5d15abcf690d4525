// A chosen vessel is brought into the part of the map the skipper sees:
// the map moves (and never zooms) when the vessel lies outside the view or
// under the card that floats over the map's right edge, and stays put when
// the vessel is seen already.
import test from "node:test";
import assert from "node:assert/strict";
import { coverOnMap, isSeen, revealShift, revealOnMap, centreBeside } from "../../dist/js/free_view.mjs";

// A map of 800 by 600 at the screen's top left, the card (330 wide) beside
// the side column over its right edge, from 100 to 380 px down.
const SIZE = { x: 800, y: 600 };
const MAP_BOX = { left: 0, top: 60, width: 800, height: 600 };
const CARD_BOX = { left: 462, top: 160, width: 330, height: 280 };
const COVER = { left: 462, top: 100, right: 792, bottom: 380 };

test("the card covers the part of the map it lies over, and nothing when it is not shown", () => {
  assert.deepEqual(coverOnMap(MAP_BOX, CARD_BOX), COVER);
  // A card reaching past the map's bottom covers only the map.
  assert.deepEqual(coverOnMap(MAP_BOX, { ...CARD_BOX, top: 500 }), { ...COVER, top: 440, bottom: 600 });
  for (const card of [null, { left: 0, top: 0, width: 0, height: 0 }, { left: 900, top: 160, width: 330, height: 280 }]) {
    assert.equal(coverOnMap(MAP_BOX, card), null, JSON.stringify(card));
  }
});

test("a vessel not seen, outside the view or under the card, comes to the middle of what the card leaves free", () => {
  const cases = [
    // what, point on the map, card, shift (null: the map stays)
    ["in the free part", { x: 200, y: 300 }, COVER, null],
    ["below the card", { x: 600, y: 470 }, COVER, null],
    ["right of the view", { x: 1200, y: 300 }, COVER, { x: 969, y: 0 }],
    ["above the view", { x: 200, y: -50 }, COVER, { x: -31, y: -350 }],
    ["under the card", { x: 600, y: 200 }, COVER, { x: 369, y: -100 }],
    ["half under the card's edge", { x: 450, y: 200 }, COVER, { x: 219, y: -100 }],
    ["on the view's edge", { x: 10, y: 300 }, COVER, { x: -221, y: 0 }],
    ["no card, in view", { x: 700, y: 300 }, null, null],
    ["no card, outside", { x: 850, y: 300 }, null, { x: 450, y: 0 }],
  ];
  for (const [what, point, cover, shift] of cases) {
    assert.deepEqual(revealShift(point, SIZE, cover), shift, what);
    assert.equal(isSeen(point, SIZE, cover), shift === null, what);
  }
});

// Enough of Leaflet's map: container pixels are degrees times 100 from the
// view's top left corner; what the map is asked to do is recorded.
function fakeMap({ west = 105, north = 15 } = {}) {
  const calls = [];
  const map = {
    calls,
    getContainer: () => ({ getBoundingClientRect: () => MAP_BOX }),
    getSize: () => SIZE,
    latLngToContainerPoint: ([lat, lon]) => ({ x: (lon - west) * 100, y: (north - lat) * 100 }),
    project: ([lat, lon], zoom) => ({ x: lon * 2 ** zoom, y: -lat * 2 ** zoom }),
    unproject: ([x, y], zoom) => ({ lat: -y / 2 ** zoom, lng: x / 2 ** zoom }),
    panBy: (offset) => calls.push(["panBy", offset]),
    setView: (...args) => calls.push(["setView", ...args]),
    setZoom: (...args) => calls.push(["setZoom", ...args]),
  };
  return map;
}

test("choosing a vessel pans the map only when the vessel is not seen, and never zooms", () => {
  const map = fakeMap();
  assert.equal(revealOnMap(map, 12, 107, CARD_BOX), false, "seen at (200, 300)");
  assert.deepEqual(map.calls, []);
  assert.equal(revealOnMap(map, 13, 111, CARD_BOX), true, "under the card at (600, 200)");
  assert.equal(revealOnMap(map, 12, 114, null), true, "right of the view at (900, 300)");
  assert.deepEqual(map.calls, [["panBy", [369, -100]], ["panBy", [500, 0]]]);
});

test("going to the vessel puts it in the middle of what the card leaves free", () => {
  const map = fakeMap();
  const zoom = 10;
  const centre = centreBeside(map, 12, 109, zoom, CARD_BOX);
  // The vessel lies left of the view's centre by half the covered width.
  const vessel = map.project([12, 109], zoom);
  const middle = map.project([centre.lat, centre.lng], zoom);
  assert.deepEqual([vessel.x - middle.x, vessel.y - middle.y], [231 - 400, 0]);
  // Without a card it is the centre.
  const plain = centreBeside(map, 12, 109, zoom, null);
  assert.deepEqual([plain.lat, plain.lng], [12, 109]);
});
