// The assistant's small maps: a map artifact from the program (points of a
// few kinds with a label, lines given as [longitude, latitude] pairs)
// turned into what Leaflet wants (latitude first, the box to show), and
// drawn as a small map inside the chat over the page's offline land. The
// map can be zoomed and moved; it has no clicks of its own, because the
// main map is where the skipper acts.
import { addLand } from "./basemap.mjs";
import { el } from "./dom.mjs";
import { onEarth } from "./map_proposal.mjs";
import { nameZoomButtons } from "./map_controls.mjs";

export const POINT_KINDS = ["own", "vessel", "spot", "hotspot", "point"];

// How close a map of one point (or of points very close together) comes.
export const CLOSEST_FIT_ZOOM = 10;

function label(value) {
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

// Points and lines with latitude first, and the bounds [[south, west],
// [north, east]] that hold them all (null when nothing can be drawn).
export function mapGeometry(artifact) {
  const source = artifact && typeof artifact === "object" ? artifact : {};
  const points = [];
  for (const p of Array.isArray(source.points) ? source.points : []) {
    if (!p || !onEarth(p.lat, p.lon)) continue;
    points.push({ latLng: [p.lat, p.lon], kind: POINT_KINDS.includes(p.kind) ? p.kind : "point", label: label(p.label) });
  }
  const lines = [];
  for (const line of Array.isArray(source.lines) ? source.lines : []) {
    const latLngs = [];
    for (const pair of line && Array.isArray(line.coords) ? line.coords : []) {
      if (Array.isArray(pair) && onEarth(pair[1], pair[0])) latLngs.push([pair[1], pair[0]]);
    }
    if (latLngs.length >= 2) lines.push({ latLngs, label: label(line.label) });
  }
  const all = [...points.map((p) => p.latLng), ...lines.flatMap((l) => l.latLngs)];
  if (!all.length) return { points, lines, bounds: null };
  const lats = all.map((ll) => ll[0]);
  const lons = all.map((ll) => ll[1]);
  const bounds = [[Math.min(...lats), Math.min(...lons)], [Math.max(...lats), Math.max(...lons)]];
  return { points, lines, bounds };
}

// Own vessel first to the eye: larger; the rest by kind through app.css.
function pointRadius(kind) {
  return kind === "own" ? 7 : kind === "hotspot" ? 6 : 5;
}

// Draws the map into `container` (which must already have its size) and
// gives the Leaflet map. Labels become tooltips as text, never as markup.
export function drawMapCard(container, artifact, { L, land, onError }) {
  const geometry = mapGeometry(artifact);
  const map = L.map(container, {
    minZoom: 2,
    maxZoom: 14,
    zoomControl: true,
    attributionControl: false,
    keyboard: false,
    // The wheel scrolls the chat; the buttons and a double click zoom.
    scrollWheelZoom: false,
  });
  nameZoomButtons(map);
  addLand(map, { L, land, onError });
  for (const line of geometry.lines) {
    const drawn = L.polyline(line.latLngs, { className: "artifact-line", weight: 3 }).addTo(map);
    if (line.label) drawn.bindTooltip(el("span", { text: line.label }), { sticky: true });
  }
  for (const point of geometry.points) {
    const drawn = L.circleMarker(point.latLng, {
      className: "artifact-point artifact-point-" + point.kind,
      radius: pointRadius(point.kind),
      weight: 2,
      fillOpacity: 1,
    }).addTo(map);
    if (point.label) drawn.bindTooltip(el("span", { text: point.label }), { direction: "top" });
  }
  if (geometry.bounds) map.fitBounds(geometry.bounds, {
    // Clear of the zoom buttons at the top left.
    paddingTopLeft: [44, 24],
    paddingBottomRight: [20, 20],
    maxZoom: CLOSEST_FIT_ZOOM,
  });
  else map.setView([0, 0], 2);
  return map;
}
