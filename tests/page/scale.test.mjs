// The map's scale reads in nautical miles, as every other distance on the
// page, and its label stays inside its bar in every language, from the
// whole ocean down to a harbour. A label's width is measured here by a
// stand-in: 7 px a character and 14 px of padding and borders.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage, LANGUAGES } from "../../dist/js/i18n.mjs";
import { addNauticalScale, scaleBar, MIN_BAR_PX } from "../../dist/js/nautical_scale.mjs";

const measure = (label) => 14 + 7 * [...label].length;
const NM = 1852;
// Metres a pixel of Web Mercator at latitude 12° from zoom 2 to 14.
const zooms = Array.from({ length: 13 }, (_, i) => (40075016.686 * Math.cos((12 * Math.PI) / 180)) / (256 * 2 ** (i + 2)));

test("the scale is a round number of nautical miles, and its bar is that distance long", () => {
  setLanguage("vi");
  const cases = [
    // [metres a pixel, nautical miles, label]
    [(15 * NM) / 100, 10, "10 hl"],
    [(1500 * NM) / 100, 1000, "1000 hl"], // the whole sea: no thousands separator to widen it
    [9.3, 0.5, "0,5 hl"], // a harbour, in the language's own decimals
  ];
  for (const [metresPerPixel, nm, label] of cases) {
    const bar = scaleBar(metresPerPixel, measure);
    assert.equal(bar.nm, nm, label);
    assert.equal(bar.label, label);
    assert.equal(bar.px, Math.round((nm * NM) / metresPerPixel), label + ": the bar stands for the distance");
  }
  setLanguage("en");
  assert.equal(scaleBar(9.3, measure).label, "0.5 nm");
  assert.equal(scaleBar(Number.NaN, measure), null, "a map without a measure has no bar");
  assert.equal(scaleBar(0, measure), null);
  setLanguage("vi");
});

test("a label never runs past its bar: a long unit takes a longer round distance", () => {
  setLanguage("th");
  const bar = scaleBar((15 * NM) / 100, measure);
  assert.deepEqual([bar.nm, bar.label], [20, "20 ไมล์ทะเล"], "10 nm would be 67 px, too short for its words");
  for (const language of LANGUAGES) {
    setLanguage(language);
    for (const [zoom, metresPerPixel] of zooms.entries()) {
      const shown = scaleBar(metresPerPixel, measure);
      const where = language + " at zoom " + (zoom + 2) + ": " + shown.label;
      assert.ok(measure(shown.label) <= shown.px, where + " fits in " + shown.px + " px");
      assert.ok(shown.px >= MIN_BAR_PX && shown.px <= 4 * MIN_BAR_PX, where + " is " + shown.px + " px long");
    }
  }
  setLanguage("vi");
});

// A map and the part of Leaflet the scale is drawn with. A map laid out in
// a hidden part of the page has no size until shown: until then the
// label's line measures 0 wide, as does every element in it; once shown,
// the line is as wide as its text, or as the width it is given, unless it
// is hidden itself. A map may give no measure (NaN metres a pixel) until
// its view is set.
function mapWithScale(metresPerPixel, { shown = false } = {}) {
  let size = shown ? { x: 800, y: 600 } : { x: 0, y: 0 };
  const listeners = [];
  const map = {
    getSize: () => ({ ...size }),
    containerPointToLatLng: ([x, y]) => ({ x, y }),
    distance: (a, b) => Math.hypot(a.x - b.x, a.y - b.y) * metresPerPixel,
    on(types, fn) {
      for (const type of types.split(" ")) listeners.push([type, fn]);
      return map;
    },
    fire(type) {
      for (const [wanted, fn] of listeners) if (wanted === type) fn({ type });
    },
  };
  const create = (tag, className, parent) => {
    const element = {
      tagName: tag, className, style: {}, hidden: false, textContent: "", children: [],
      get offsetWidth() {
        if (size.x === 0 || element.hidden) return 0;
        return element.style.width ? parseFloat(element.style.width) : measure(element.textContent);
      },
    };
    if (parent) parent.children.push(element);
    return element;
  };
  let container = null; // the control's, once added to the map
  const L = {
    Control: {
      extend: ({ options, onAdd }) => class {
        constructor() {
          this.options = options;
        }
        addTo(target) {
          container = onAdd.call(this, target);
          return this;
        }
      },
    },
    DomUtil: { create },
  };
  addNauticalScale(map, L);
  return {
    line: () => container.children[0],
    show() {
      size = { x: 800, y: 600 };
      map.fire("resize");
    },
    zoomTo(metres) {
      metresPerPixel = metres;
      map.fire("zoomend");
    },
  };
}

test("a label is never measured where it cannot be seen: shown on a map laid out late, or after a view without a measure, it fits its bar", () => {
  setLanguage("th");
  const metres = (15 * NM) / 100;
  const cases = [
    ["a scale made while its map has no size, the map shown", mapWithScale(metres), (scale) => scale.show()],
    ["a bar hidden while the map gave no measure, then a view", mapWithScale(Number.NaN, { shown: true }), (scale) => scale.zoomTo(metres)],
  ];
  for (const [what, scale, shown] of cases) {
    shown(scale);
    const line = scale.line();
    assert.equal(line.hidden, false, what);
    assert.equal(line.textContent, "20 ไมล์ทะเล", what + ": 10 nm would be 67 px, too short for its words");
    assert.equal(line.style.width, Math.round((20 * NM) / metres) + "px", what);
    assert.ok(measure(line.textContent) <= parseFloat(line.style.width), what);
  }
  setLanguage("vi");
});
