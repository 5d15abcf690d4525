// Cuts Natural Earth's land into the pieces the page reads
// (dist/js/land_tiles.mjs describes the files and their format).
//
// The whole world's 1:10m coastline is 409,000 points; turned into map
// objects at once it costs the page far more memory than everything else
// together, and every pan projects and clips all of it again. So here, once
// and ahead of time, each zoom level gets its own copy of the land, with
// every ring simplified (Douglas-Peucker in Web Mercator, to a quarter of a
// pixel at the highest zoom the level serves: finer than the screen shows),
// cut at the antimeridian where it reaches across it, then cut into square
// pieces by halving the world again and again (Sutherland-Hodgman for the
// fills; the coastline cut as lines, so the cuts are never stroked).
//
// Reads the vendored TopoJSON (tools/land/world-atlas) with the vendored
// topojson-client; needs nothing but Node. The output depends only on those
// files: run it again after changing them and commit dist/land with them.
//
//   node tools/land/make_land.mjs [output folder, default dist/land]
import { createRequire } from "node:module";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  FIRST_LEVEL, LAST_LEVEL, FINE_FROM_LEVEL, LAND_FORMAT_VERSION,
  levelTopZoom, levelUnits, piecesPerSide, worldFromLatLon,
} from "../../dist/js/land_tiles.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const topojson = require("./topojson-client/topojson-client.min.js");

// A quarter of a pixel: the page draws the pieces as they are, unsmoothed
// (dist/js/basemap.mjs says why).
export const TOLERANCE_PIXELS = 0.25;

// ---- reading ----------------------------------------------------------

// The land's rings in world coordinates, each a flat array [x0, y0, ...]
// closed in longitude and latitude (last point = first). The world-atlas
// land is stitched across the antimeridian: a ring may step from 180° to
// -180° (Chukotka, Wrangel Island, Fiji) or go once round a pole
// (Antarctica). So x runs on across the antimeridian rather than jumping a
// whole world back, and may leave [0, 1]; levelFile brings every ring back
// into the world (wholeRings).
export function landRings(topology) {
  const land = topojson.feature(topology, topology.objects.land);
  const rings = [];
  const features = land.type === "FeatureCollection" ? land.features : [land];
  for (const feature of features) {
    const geometry = feature.geometry;
    const polygons = geometry.type === "Polygon" ? [geometry.coordinates] : geometry.coordinates;
    for (const polygon of polygons) {
      for (const ring of polygon) {
        const flat = [];
        for (const [lon, lat] of ring) {
          const [x, y] = worldFromLatLon(lat, lon);
          flat.push(flat.length ? x + Math.round(flat[flat.length - 2] - x) : x, y);
        }
        rings.push(flat);
      }
    }
  }
  return rings;
}

// ---- simplifying --------------------------------------------------------

function segmentDistance2(px, py, ax, ay, bx, by) {
  let dx = bx - ax;
  let dy = by - ay;
  if (dx !== 0 || dy !== 0) {
    const t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      ax = bx;
      ay = by;
    } else if (t > 0) {
      ax += dx * t;
      ay += dy * t;
    }
  }
  dx = px - ax;
  dy = py - ay;
  return dx * dx + dy * dy;
}

// Douglas-Peucker on a flat ring; the first and the last point stay.
export function simplify(flat, tolerance) {
  const n = flat.length / 2;
  if (n <= 2) return flat.slice();
  const keep = new Uint8Array(n);
  keep[0] = keep[n - 1] = 1;
  const tolerance2 = tolerance * tolerance;
  const stack = [[0, n - 1]];
  while (stack.length) {
    const [first, last] = stack.pop();
    let worst = 0;
    let index = -1;
    for (let i = first + 1; i < last; i++) {
      const d = segmentDistance2(flat[2 * i], flat[2 * i + 1], flat[2 * first], flat[2 * first + 1],
        flat[2 * last], flat[2 * last + 1]);
      if (d > worst) {
        worst = d;
        index = i;
      }
    }
    if (index >= 0 && worst > tolerance2) {
      keep[index] = 1;
      stack.push([first, index], [index, last]);
    }
  }
  const out = [];
  for (let i = 0; i < n; i++) if (keep[i]) out.push(flat[2 * i], flat[2 * i + 1]);
  return out;
}

// ---- cutting ------------------------------------------------------------

// A ring while it is cut: its points [x0, y0, ...] and, per point, whether
// the edge from it to the next point is a cut (1) or the coast (0).
function ring(points, cuts) {
  return { points, cuts };
}

// The part of a ring on one side of an axis-parallel line (axis 0: x,
// 1: y; the side below `value` when `below`). Points on the line belong to
// both sides. Where the ring leaves the side, the way along the line to
// where it comes back is a cut.
function clipRing({ points, cuts }, axis, value, below) {
  const out = [];
  const outCuts = [];
  const n = points.length / 2;
  const inside = (i) => (below ? points[2 * i + axis] <= value : points[2 * i + axis] >= value);
  for (let i = 0; i < n; i++) {
    const j = (i + 1) % n;
    const a = inside(i);
    const b = inside(j);
    if (a) {
      out.push(points[2 * i], points[2 * i + 1]);
      outCuts.push(cuts[i]);
    }
    if (a !== b) {
      out.push(...crossing(points, i, j, axis, value));
      outCuts.push(a ? 1 : cuts[i]);
    }
  }
  return ring(out, outCuts);
}

function crossing(flat, i, j, axis, value) {
  const ax = flat[2 * i];
  const ay = flat[2 * i + 1];
  const t = (value - flat[2 * i + axis]) / (flat[2 * j + axis] - flat[2 * i + axis]);
  const x = axis === 0 ? value : ax + (flat[2 * j] - ax) * t;
  const y = axis === 1 ? value : ay + (flat[2 * j + 1] - ay) * t;
  return [x, y];
}

function extent(points, axis) {
  let min = Infinity;
  let max = -Infinity;
  for (let i = axis; i < points.length; i += 2) {
    min = Math.min(min, points[i]);
    max = Math.max(max, points[i]);
  }
  return [min, max];
}

// Splits the square [x, y, x + size, y + size] holding `rings` in four
// until the pieces are one grid cell; hands each non-empty cell on.
function cut(rings, x, y, size, cellSize, emit) {
  if (!rings.length) return;
  if (size <= cellSize * 1.0000001) {
    emit(Math.round(x / cellSize), Math.round(y / cellSize), rings);
    return;
  }
  const half = size / 2;
  const split = (parts, axis, value) => {
    const low = [];
    const high = [];
    for (const part of parts) {
      const [min, max] = extent(part.points, axis);
      if (max <= value) low.push(part);
      if (min >= value) high.push(part);
      if (max > value && min < value) {
        for (const [list, below] of [[low, true], [high, false]]) {
          const clipped = clipRing(part, axis, value, below);
          if (clipped.points.length) list.push(clipped);
        }
      }
    }
    return [low, high];
  };
  const [west, east] = split(rings, 0, x + half);
  for (const [side, sideX] of [[west, x], [east, x + half]]) {
    const [north, south] = split(side, 1, y + half);
    cut(north, sideX, y, half, cellSize, emit);
    cut(south, sideX, y + half, half, cellSize, emit);
  }
}

// ---- bringing rings into the world -------------------------------------

// The map's north and south edges, where the latitudes beyond the
// projection's last one are held.
const NORTH_EDGE = worldFromLatLon(90, 0)[1];
const SOUTH_EDGE = worldFromLatLon(-90, 0)[1];

// Whether the edge from a to b is no coast but a line Natural Earth or the
// projection drew: along the map's north or south edge (land beyond the last
// latitude), or along the antimeridian (where the land was cut in two).
function alongMapEdge(ax, ay, bx, by) {
  if (ay === by && (ay <= NORTH_EDGE || ay >= SOUTH_EDGE)) return true;
  return ax === bx && Number.isInteger(ax);
}

// A ring as landRings gives it, simplified, as the parts of it that lie in
// the world (x from 0 to 1), each open (the last edge closes it). A ring
// that goes round a pole is closed along the map's edge on that pole's
// side; a ring that reaches across the antimeridian is cut there and the
// part beyond is taken a world back, to the other side of the map. Drawn as
// they came, such rings would join their two ends by a straight line across
// the whole map, and fill a band of the world between.
function wholeRings(flat) {
  const n = flat.length / 2;
  const turns = Math.round(flat[2 * n - 2] - flat[0]);
  let points = flat.slice(0, -2);
  if (turns !== 0) {
    // Round the pole on the ring's side of the equator (Antarctica's).
    let meanY = 0;
    for (let i = 1; i < flat.length; i += 2) meanY += flat[i] / n;
    const edge = meanY > 0.5 ? SOUTH_EDGE : NORTH_EDGE;
    points = flat.concat(flat[2 * n - 2], edge, flat[0], edge);
  }
  const m = points.length / 2;
  const cuts = new Array(m);
  for (let i = 0; i < m; i++) {
    const j = (i + 1) % m;
    cuts[i] = alongMapEdge(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1]) ? 1 : 0;
  }
  if (turns !== 0) cuts.fill(1, n - 1); // the way round by the pole
  const [min, max] = extent(points, 0);
  const parts = [];
  for (let world = Math.floor(min); world < max; world++) {
    let part = ring(points, cuts);
    if (min < world) part = clipRing(part, 0, world, false);
    if (max > world + 1) part = clipRing(part, 0, world + 1, true);
    if (!part.points.length) continue;
    if (world !== 0) part.points = part.points.map((v, i) => (i % 2 ? v : v - world));
    parts.push(part);
  }
  return parts;
}

// ---- writing ------------------------------------------------------------

function varint(out, value) {
  while (value >= 0x80) {
    out.push((value % 0x80) | 0x80);
    value = Math.floor(value / 0x80);
  }
  out.push(value);
}

function zigzag(out, value) {
  varint(out, value < 0 ? -2 * value - 1 : 2 * value);
}

// Whole units; a point equal to the one before it is left out (the edge
// after it keeps its kind), and so is a last point equal to the first.
function quantize({ points, cuts }, units) {
  const xy = [];
  const kinds = [];
  for (let i = 0; i < points.length / 2; i++) {
    const x = Math.round(points[2 * i] * units);
    const y = Math.round(points[2 * i + 1] * units);
    if (xy.length && xy[xy.length - 2] === x && xy[xy.length - 1] === y) {
      kinds[kinds.length - 1] = cuts[i];
      continue;
    }
    xy.push(x, y);
    kinds.push(cuts[i]);
  }
  if (xy.length > 2 && xy[0] === xy[xy.length - 2] && xy[1] === xy[xy.length - 1]) {
    xy.length -= 2;
    kinds.length -= 1;
  }
  return { xy, kinds };
}

// Twice the signed area of a ring given as [x0, y0, x1, y1, ...].
export function twiceArea(xy) {
  let sum = 0;
  const n = xy.length / 2;
  for (let i = 0; i < n; i++) {
    const j = (i + 1) % n;
    sum += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
  }
  return sum;
}

function writePiece(rings, startX, startY, units) {
  // A ring of cuts only that encloses nothing draws nothing.
  const kept = rings.map((r) => quantize(r, units))
    .filter(({ xy, kinds }) => kinds.includes(0) || twiceArea(xy) !== 0);
  const out = [];
  varint(out, kept.length);
  for (const { xy, kinds } of kept) {
    varint(out, xy.length / 2);
    let x = startX;
    let y = startY;
    for (let i = 0; i < xy.length; i += 2) {
      zigzag(out, xy[i] - x);
      zigzag(out, xy[i + 1] - y);
      x = xy[i];
      y = xy[i + 1];
    }
    const cutEdges = [];
    kinds.forEach((kind, i) => kind && cutEdges.push(i));
    varint(out, cutEdges.length);
    let previous = 0;
    for (const edge of cutEdges) {
      varint(out, edge - previous);
      previous = edge;
    }
  }
  return out;
}

// Douglas-Peucker keeps at least the point farthest from the first, so that
// an island smaller than the tolerance still shows as a dot of coast.
function simplifyRing(flat, tolerance) {
  const simple = simplify(flat, tolerance);
  if (simple.length > 4 || flat.length <= 4) return simple;
  let far = 0;
  let worst = -1;
  for (let i = 2; i < flat.length - 2; i += 2) {
    const d = (flat[i] - flat[0]) ** 2 + (flat[i + 1] - flat[1]) ** 2;
    if (d > worst) {
      worst = d;
      far = i;
    }
  }
  return [flat[0], flat[1], flat[far], flat[far + 1], flat[0], flat[1]];
}

// One level's file as bytes.
export function levelFile(sourceRings, level) {
  const topZoom = levelTopZoom(level);
  const units = levelUnits(level);
  const tolerance = TOLERANCE_PIXELS / (256 * 2 ** topZoom);
  const side = piecesPerSide(level);
  const rings = [];
  for (const flat of sourceRings) rings.push(...wholeRings(simplifyRing(flat, tolerance)));
  const pieces = [];
  const unitsPerPiece = units / side;
  cut(rings, 0, 0, 1, 1 / side, (column, row, pieceRings) => {
    const bytes = writePiece(pieceRings, column * unitsPerPiece, row * unitsPerPiece, units);
    pieces.push({ key: row * side + column, bytes });
  });
  pieces.sort((a, b) => a.key - b.key);
  const headerLength = 12 + pieces.length * 12;
  const total = headerLength + pieces.reduce((sum, p) => sum + p.bytes.length, 0);
  const buffer = new Uint8Array(total);
  const view = new DataView(buffer.buffer);
  buffer.set([0x4c, 0x41, 0x4e, 0x44, LAND_FORMAT_VERSION, level, 0, 0]); // "LAND"
  view.setUint32(8, pieces.length, true);
  let offset = headerLength;
  pieces.forEach((piece, i) => {
    view.setUint32(12 + i * 12, piece.key, true);
    view.setUint32(16 + i * 12, offset, true);
    view.setUint32(20 + i * 12, piece.bytes.length, true);
    buffer.set(piece.bytes, offset);
    offset += piece.bytes.length;
  });
  return buffer;
}

export function readSource(name) {
  return JSON.parse(readFileSync(join(here, "world-atlas", name), "utf8"));
}

// Every level's file, as { level, bytes }.
export function allLevels() {
  const coarse = landRings(readSource("land-50m.json"));
  const fine = landRings(readSource("land-10m.json"));
  const files = [];
  for (let level = FIRST_LEVEL; level <= LAST_LEVEL; level++) {
    files.push({ level, bytes: levelFile(level < FINE_FROM_LEVEL ? coarse : fine, level) });
  }
  return files;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] || join(here, "..", "..", "dist", "land");
  mkdirSync(out, { recursive: true });
  for (const { level, bytes } of allLevels()) {
    writeFileSync(join(out, "land-" + level + ".bin"), bytes);
    console.log("land-" + level + ".bin", bytes.length, "bytes");
  }
}

