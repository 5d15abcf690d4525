// The offline base map: Natural Earth land, cut ahead of time into pieces
// per zoom level (land_tiles.mjs). The map reads a level's file the first
// time that level is needed and keeps it (the whole world at every level is
// 7 MB of compact bytes); of a level it turns into map objects only the
// pieces around the view, so the page never holds the whole coastline as
// objects. The wide views draw the 1:50m land, from zoom 6 on the 1:10m
// land. No tile is ever fetched from a network.
import { landUrl, levelForZoom, latLonFromWorld, piecesAcrossWorlds, readLandIndex, readPiece, worldFromLatLon } from "./land_tiles.mjs";

export { levelForZoom };

// How far around the view the land's pieces are read (half a view on every
// side), and how far around it the canvas reaches (a tenth: a canvas of
// twice the view's size each way would hold 2.8 times the pixels, in a
// process where every pixel is kept more than once). While the map is
// dragged the canvas is laid again whenever the view leaves it.
const PADDING = 0.5;
const CANVAS_PADDING = 0.1;

export function landStyle() {
  return { color: "#5b7a62", weight: 1, fillColor: "#2c4a3a", fillOpacity: 1 };
}

// Reads one of the page's own files (served from the program, never from a
// network) as bytes.
export async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ": " + response.status);
  return response.arrayBuffer();
}

// The land's files, read once for every map of the page (the main map and
// the assistant's small maps share them). A failed read is tried again the
// next time.
export function createLandSource(fetchBytes) {
  const levels = new Map(); // level -> promise of { buffer, index }
  return {
    level(level) {
      if (!levels.has(level)) {
        const read = fetchBytes(landUrl(level)).then((buffer) => ({ buffer, index: readLandIndex(buffer).index }));
        read.catch(() => levels.delete(level));
        levels.set(level, read);
      }
      return levels.get(level);
    },
  };
}

// The box of world coordinates [west, north, east, south] that the land
// is drawn for: the view and the padding around it. Leaflet does not wrap
// these longitudes, so where the view reaches across 180° (a wide zoom, a
// pan over the Pacific) the box reaches past the world's edge.
export function drawnBox(map) {
  const size = map.getSize();
  const min = map.containerPointToLatLng([-size.x * PADDING, -size.y * PADDING]);
  const max = map.containerPointToLatLng([size.x * (1 + PADDING), size.y * (1 + PADDING)]);
  const [west, north] = worldFromLatLon(min.lat, min.lng);
  const [east, south] = worldFromLatLon(max.lat, max.lng);
  return [west, north, east, south];
}

// A piece's line as Leaflet's positions, `shift` whole worlds east.
function latLngs(flat, shift) {
  const out = new Array(flat.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = latLonFromWorld(flat[2 * i] + shift, flat[2 * i + 1]);
  return out;
}

// Leaflet's canvas renderer, drawing in memory rather than through the GPU
// (a canvas that says it will be read often is never accelerated). Where
// the GPU is emulated in software, as under Xvfb, a drawn canvas costs a
// fraction of the time and memory; with a real GPU the difference is small.
export function memoryCanvas(L, options) {
  const Canvas = L.Canvas.extend({
    _initContainer() {
      const canvas = (this._container = document.createElement("canvas"));
      L.DomEvent.on(canvas, "mousemove", this._onMouseMove, this);
      L.DomEvent.on(canvas, "click dblclick mousedown mouseup contextmenu", this._onClick, this);
      L.DomEvent.on(canvas, "mouseout", this._handleMouseOut, this);
      canvas._leaflet_disable_events = true;
      this._ctx = canvas.getContext("2d", { willReadFrequently: true });
    },
  });
  return new Canvas(options);
}

// Lays a renderer (Leaflet's canvas or one like it) again where the view is
// whenever a drag takes the view past the renderer's margin, rather than
// only when the drag ends.
export function keepInView(map, renderer) {
  map.on("move", () => {
    const bounds = renderer._bounds;
    if (!bounds || map._animatingZoom) return;
    const size = map.getSize();
    const min = map.containerPointToLayerPoint([0, 0]);
    const max = map.containerPointToLayerPoint([size.x, size.y]);
    if (min.x < bounds.min.x || min.y < bounds.min.y || max.x > bounds.max.x || max.y > bounds.max.y) renderer._update();
  });
}

// Draws the land on `map`: one filled shape and one coastline, both made
// afresh from the pieces in view whenever the view reaches other pieces.
export function addLand(map, { L, land, onError }) {
  const renderer = memoryCanvas(L, { padding: CANVAS_PADDING });
  keepInView(map, renderer);
  const style = landStyle();
  // Leaflet smooths each ring by itself, by a pixel: at a cut, the pieces on
  // its two sides would each lose other points of the line they share, and
  // the sea would show through between them as a thin straight seam. The
  // pieces are simplified already (a quarter pixel at their zoom), so the
  // land is drawn as it is read, and the coast exactly along its fill.
  const shape = { renderer, smoothFactor: 0, interactive: false };
  const fill = L.polygon([], { ...shape, stroke: false, fill: true, fillColor: style.fillColor, fillOpacity: 1 });
  const coast = L.polyline([], { ...shape, color: style.color, weight: style.weight });
  let wanted = null; // the level and pieces of the latest view: drawn, or being read

  // The map's element says whether the land of the present zoom is drawn
  // ("drawn") or still being read ("loading"), for whoever waits for it.
  function mark(state) {
    map.getContainer().dataset.land = state;
  }

  function show(level, { buffer, index }, pieces) {
    const rings = [];
    const lines = [];
    const read = new Map(); // key -> piece, read once for every copy of the world it is drawn on
    for (const { key, shift } of pieces) {
      const range = index.get(key);
      if (!range) continue;
      if (!read.has(key)) read.set(key, readPiece(buffer, level, key, range));
      const piece = read.get(key);
      for (const ring of piece.rings) rings.push(latLngs(ring, shift));
      for (const line of piece.lines) lines.push(latLngs(line, shift));
    }
    fill.setLatLngs(rings);
    coast.setLatLngs(lines);
    if (!map.hasLayer(fill)) {
      fill.addTo(map);
      coast.addTo(map);
    }
  }

  function update() {
    const level = levelForZoom(map.getZoom());
    const pieces = piecesAcrossWorlds(level, drawnBox(map));
    const keys = pieces.map((p) => (p.shift ? p.key + "@" + p.shift : p.key)).join(",");
    if (wanted && wanted.level === level && wanted.keys === keys) return; // drawn, or on its way
    const view = { level, keys };
    wanted = view;
    mark("loading");
    land.level(level).then((file) => {
      if (wanted !== view) return; // the view moved on meanwhile
      show(level, file, pieces);
      mark("drawn");
    }, (error) => {
      if (wanted === view) wanted = null; // read again when the view moves
      onError(error);
    });
  }

  mark("loading");
  map.on("moveend", update);
  map.whenReady(update);
}
