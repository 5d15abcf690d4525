// The offline land as the page reads it: Natural Earth's land, cut at build
// time (tools/land/make_land.mjs) into square pieces per zoom level, each
// level simplified to what its zoom can show (a quarter of a pixel), so the
// map reads and projects only the pieces of the part of the world in view,
// never the whole world's coastline.
//
// Levels 2 to 5 come from the 1:50m land and serve the wide views (zoom 5
// and below); levels 6 to 10 come from the 1:10m land, level 10 for every
// zoom from 10 on. A level's grid has 2^(level-2) pieces a side, each 1024
// pixels wide at the level's zoom.
//
// Positions are Web Mercator "world" coordinates, 0 to 1 from the west and
// the north edge of the map (Leaflet's projection: latitudes beyond 85.0511°
// are held at the edge), stored as whole numbers of sixteenths of a pixel at
// the highest zoom the level serves (levelUnits per world).
//
// One file per level, little-endian:
//   "LAND", version (u8), level (u8), 2 bytes zero, piece count (u32),
//   per piece: key = row * side + column (u32), byte offset (u32), byte
//   length (u32), keys ascending; then the pieces. A piece is its number of
//   rings, then each ring: its point count, its points (each as the zigzag
//   varint differences of x and y from the point before, the first from the
//   piece's north-west corner), and the edges that are cuts along the
//   piece's sides rather than coast (their count, then their numbers as
//   varint differences; edge i runs from point i to the next, the last one
//   back to the first). The rings are filled as land; only the coast edges
//   are stroked, so no cut ever shows as a coastline.

export const LAND_FORMAT_VERSION = 1;
export const PIECE_PIXELS = 1024;
export const FIRST_LEVEL = 2;
export const LAST_LEVEL = 10;
export const FINE_FROM_LEVEL = 6; // from here on the 1:10m land
export const MAX_ZOOM = 14;
export const MAX_LATITUDE = 85.0511287798;

export function landUrl(level) {
  return "/land/land-" + level + ".bin";
}

// The level drawn at a zoom: the coarse land below zoom 6 as before, the
// finest level that the zoom needs (a fractional zoom takes the next level).
export function levelForZoom(zoom) {
  const wanted = Math.ceil(zoom - 1e-9);
  if (zoom < FINE_FROM_LEVEL) return Math.min(FINE_FROM_LEVEL - 1, Math.max(FIRST_LEVEL, wanted));
  return Math.min(LAST_LEVEL, Math.max(FINE_FROM_LEVEL, wanted));
}

// The highest zoom a level serves: its simplification is made for it.
export function levelTopZoom(level) {
  return level === LAST_LEVEL ? MAX_ZOOM : level;
}

// Whole units per world of a level's positions.
export function levelUnits(level) {
  return 2 ** (12 + levelTopZoom(level));
}

export function piecesPerSide(level) {
  return 2 ** (level - FIRST_LEVEL);
}

export function worldFromLatLon(lat, lon) {
  const phi = (Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, lat)) * Math.PI) / 180;
  return [(lon + 180) / 360, (1 - Math.log(Math.tan(Math.PI / 4 + phi / 2)) / Math.PI) / 2];
}

export function latLonFromWorld(x, y) {
  const lat = (2 * Math.atan(Math.exp(Math.PI * (1 - 2 * y))) - Math.PI / 2) * (180 / Math.PI);
  return [lat, x * 360 - 180];
}

// The pieces of a level that touch the box of world coordinates
// [west, north, east, south], as { column, row, key }.
export function piecesInBox(level, [west, north, east, south]) {
  const side = piecesPerSide(level);
  const clamp = (v) => Math.min(side - 1, Math.max(0, Math.floor(v * side)));
  const pieces = [];
  if (east < 0 || west > 1 || south < 0 || north > 1) return pieces;
  for (let row = clamp(north); row <= clamp(south); row++) {
    for (let column = clamp(west); column <= clamp(east); column++) {
      pieces.push({ column, row, key: row * side + column });
    }
  }
  return pieces;
}

// The pieces of a level that touch the box [west, north, east, south] of
// world coordinates that may reach past the world's west or east edge, as
// { column, row, key, shift }: Leaflet repeats the world east and west of
// itself, so the part of the box in each copy takes that copy's pieces of
// the one world, to be drawn shifted by `shift` whole worlds. A box within
// the world gets exactly piecesInBox's pieces, none shifted.
export function piecesAcrossWorlds(level, [west, north, east, south]) {
  const pieces = [];
  for (let shift = Math.floor(west); shift < east; shift++) {
    const part = [Math.max(west, shift) - shift, north, Math.min(east, shift + 1) - shift, south];
    for (const piece of piecesInBox(level, part)) pieces.push({ ...piece, shift });
  }
  return pieces;
}

// The piece index of a level's file: key -> [offset, length].
export function readLandIndex(buffer) {
  const view = new DataView(buffer);
  const magic = String.fromCharCode(view.getUint8(0), view.getUint8(1), view.getUint8(2), view.getUint8(3));
  if (magic !== "LAND" || view.getUint8(4) !== LAND_FORMAT_VERSION) throw new Error("not a land file");
  const level = view.getUint8(5);
  const count = view.getUint32(8, true);
  const index = new Map();
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 12;
    index.set(view.getUint32(at, true), [view.getUint32(at + 4, true), view.getUint32(at + 8, true)]);
  }
  return { level, index };
}

// One piece: its rings (to fill) and the coast lines along them (to
// stroke), each as a flat array of world coordinates [x0, y0, x1, y1, ...].
export function readPiece(buffer, level, key, [offset, length]) {
  const bytes = new Uint8Array(buffer, offset, length);
  let at = 0;
  const varint = () => {
    let value = 0;
    let scale = 1;
    for (;;) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * scale;
      if (byte < 0x80) return value;
      scale *= 128;
    }
  };
  const zigzag = () => {
    const v = varint();
    return v % 2 ? -(v + 1) / 2 : v / 2;
  };
  const side = piecesPerSide(level);
  const units = levelUnits(level);
  const startX = (key % side) * (units / side);
  const startY = Math.floor(key / side) * (units / side);
  const rings = [];
  const lines = [];
  for (let count = varint(); count > 0; count--) {
    const n = varint();
    const ring = new Float64Array(n * 2);
    let x = startX;
    let y = startY;
    for (let i = 0; i < n; i++) {
      x += zigzag();
      y += zigzag();
      ring[2 * i] = x / units;
      ring[2 * i + 1] = y / units;
    }
    const cuts = new Uint8Array(n);
    let edge = 0;
    for (let c = varint(); c > 0; c--) {
      edge += varint();
      cuts[edge] = 1;
    }
    rings.push(ring);
    lines.push(...coastLines(ring, cuts));
  }
  return { rings, lines };
}

// The runs of coast edges of a ring, as open lines; a ring without cuts is
// one line back to its first point.
export function coastLines(ring, cuts) {
  const n = cuts.length;
  const point = (i) => [ring[2 * (i % n)], ring[2 * (i % n) + 1]];
  const firstCut = cuts.indexOf(1);
  if (firstCut < 0) {
    const closed = new Float64Array(2 * n + 2);
    closed.set(ring);
    closed.set(point(0), 2 * n);
    return [closed];
  }
  const lines = [];
  let run = null;
  // Start after a cut, so that no run wraps around the ring's end.
  for (let k = firstCut + 1; k <= firstCut + n; k++) {
    const edge = k % n;
    if (cuts[edge]) {
      if (run) lines.push(Float64Array.from(run));
      run = null;
      continue;
    }
    if (!run) run = point(edge);
    run.push(...point(edge + 1));
  }
  if (run) lines.push(Float64Array.from(run));
  return lines;
}
