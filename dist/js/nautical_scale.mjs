// The map's scale in nautical miles, the unit of every other distance on
// the page; Leaflet's own scale knows only metres and statute miles. Its
// bar stands for a round distance (1, 2, 3 or 5 times a power of ten), and its
// label must fit inside the bar in every language: of the round distances
// whose bar is at least MIN_BAR_PX long, the shortest whose label fits is
// taken, so a long unit ("ไมล์ทะเล") gets a longer bar rather than running
// past its end.
import { t, locale, onLanguageChange } from "./i18n.mjs";

const METRES_PER_NM = 1852;
export const MIN_BAR_PX = 60;
const SAMPLE_PX = 100; // the stretch of the map's middle row that is measured

// Round distances in nautical miles, ascending, from 0.01 to 500,000.
function* roundDistances() {
  for (let power = -2; power <= 5; power++) {
    for (const step of [1, 2, 3, 5]) yield Number((step * 10 ** power).toFixed(Math.max(0, -power)));
  }
}

export function scaleLabel(nm) {
  const number = new Intl.NumberFormat(locale(), { useGrouping: false, maximumFractionDigits: 2 }).format(nm);
  return t("scale.nm", { n: number });
}

// The bar for a map at `metresPerPixel`: { nm, label, px }, or null when
// the map gives no measure. `labelWidth(text)` is the width in pixels that
// a bar needs to hold the label (its padding and borders included).
export function scaleBar(metresPerPixel, labelWidth) {
  if (!(metresPerPixel > 0) || !Number.isFinite(metresPerPixel)) return null;
  let bar = null;
  for (const nm of roundDistances()) {
    const px = (nm * METRES_PER_NM) / metresPerPixel;
    if (px < MIN_BAR_PX) continue;
    bar = { nm, label: scaleLabel(nm), px: Math.round(px) };
    if (labelWidth(bar.label) <= bar.px) return bar;
  }
  return bar;
}

// Adds the scale to a Leaflet map, at its bottom left as Leaflet's own.
export function addNauticalScale(map, L) {
  let line = null;
  const Scale = L.Control.extend({
    options: { position: "bottomleft" },
    onAdd() {
      const container = L.DomUtil.create("div", "leaflet-control-scale");
      line = L.DomUtil.create("div", "leaflet-control-scale-line", container);
      return container;
    },
  });
  new Scale().addTo(map);

  // A label's width as drawn: the line without a width of its own is as
  // wide as its text. Kept per label, since a pan asks for the same ones;
  // but not a 0, what a map not laid out yet (in a hidden part of the page)
  // measures for every label: kept, it would let every label "fit" for as
  // long as the page runs.
  const widths = new Map();
  function labelWidth(label) {
    if (widths.has(label)) return widths.get(label);
    line.style.width = "";
    line.textContent = label;
    const width = line.offsetWidth;
    if (width > 0) widths.set(label, width);
    return width;
  }

  function update() {
    const y = map.getSize().y / 2;
    const metres = map.distance(map.containerPointToLatLng([0, y]), map.containerPointToLatLng([SAMPLE_PX, y]));
    // Shown before measuring: a hidden label measures nothing.
    line.hidden = false;
    const bar = scaleBar(metres / SAMPLE_PX, labelWidth);
    line.hidden = bar === null;
    if (!bar) return;
    line.style.width = bar.px + "px";
    line.textContent = bar.label;
  }

  map.on("move zoomend resize", update);
  onLanguageChange(update);
  update();
}
