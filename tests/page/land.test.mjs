// The land cut into pieces: which level a zoom draws, which pieces a view
// needs, and that land cut by the build tool and read back by the page is
// the same land: every fill adds up to the island, the coast is all there
// and no cut is ever stroked as coast.
import test from "node:test";
import assert from "node:assert/strict";
import {
  levelForZoom, levelUnits, piecesAcrossWorlds, piecesInBox, readLandIndex, readPiece, coastLines, worldFromLatLon, latLonFromWorld,
} from "../../dist/js/land_tiles.mjs";
import { landRings, levelFile, simplify, twiceArea } from "../../tools/land/make_land.mjs";
import { insideRings } from "./land_probe.mjs";

test("a zoom draws the coarse land below 6 and the level it needs from there on", () => {
  const cases = [[1, 2], [2, 2], [3, 3], [4.5, 5], [5, 5], [5.9, 5], [6, 6], [8.2, 9], [9, 9], [10, 10], [12, 10], [14, 10]];
  for (const [zoom, level] of cases) assert.equal(levelForZoom(zoom), level, "zoom " + zoom);
});

test("a view needs the pieces its box touches, none outside the world", () => {
  assert.deepEqual(piecesInBox(2, [0, 0, 1, 1]).map((p) => p.key), [0]);
  // Level 4: 4 pieces a side.
  assert.deepEqual(piecesInBox(4, [0.3, 0.55, 0.6, 0.7]).map((p) => [p.column, p.row, p.key]),
    [[1, 2, 9], [2, 2, 10]]);
  // A box reaching past the world's edges keeps to the edge pieces.
  assert.deepEqual(piecesInBox(3, [-0.4, -2, 0.2, 0.3]).map((p) => p.key), [0]);
  assert.deepEqual(piecesInBox(3, [1.2, 0.1, 1.5, 0.2]), []);
});

test("a view reaching across 180° takes the pieces of the world's other side, shifted by whole worlds", () => {
  const cases = [
    // level, box [west, north, east, south], pieces as [column, row, key, shift]
    [4, [0.3, 0.55, 0.6, 0.7], [[1, 2, 9, 0], [2, 2, 10, 0]]],
    [3, [0.6, 0.1, 1, 0.2], [[1, 0, 1, 0]]],
    [3, [0.8, 0.1, 1.3, 0.2], [[1, 0, 1, 0], [0, 0, 0, 1]]],
    [3, [-0.2, 0.6, 0.1, 0.7], [[1, 1, 3, -1], [0, 1, 2, 0]]],
    [3, [1.2, 0.1, 1.4, 0.2], [[0, 0, 0, 1]]],
    [3, [-2.7, 0.1, -2.6, 0.2], [[0, 0, 0, -3]]],
    [2, [-0.5, 0.2, 1.5, 0.4], [[0, 0, 0, -1], [0, 0, 0, 0], [0, 0, 0, 1]]],
    [3, [0.8, 1.1, 1.3, 1.2], []],
  ];
  for (const [level, box, pieces] of cases) {
    assert.deepEqual(piecesAcrossWorlds(level, box).map((p) => [p.column, p.row, p.key, p.shift]), pieces, String(box));
  }
});

test("world coordinates go both ways, latitudes held at the map's edge", () => {
  const [x, y] = worldFromLatLon(12.25, 109.2);
  const [lat, lon] = latLonFromWorld(x, y);
  assert.ok(Math.abs(lat - 12.25) < 1e-9 && Math.abs(lon - 109.2) < 1e-9);
  assert.deepEqual(worldFromLatLon(0, -180), [0, 0.5]);
  assert.ok(Math.abs(worldFromLatLon(-90, 0)[1] - 1) < 1e-9);
});

// The file of one level made from the given rings (world coordinates,
// closed), and every piece of it read back.
function roundTrip(rings, level) {
  const bytes = levelFile(rings, level);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  const { index } = readLandIndex(buffer);
  return [...index].map(([key, range]) => ({ key, ...readPiece(buffer, level, key, range) }));
}

function ringArea(flat) {
  return Math.abs(twiceArea(flat)) / 2;
}

function lineLength(flat) {
  let sum = 0;
  for (let i = 2; i < flat.length; i += 2) sum += Math.hypot(flat[i] - flat[i - 2], flat[i + 1] - flat[i - 1]);
  return sum;
}

test("an island across four pieces is filled whole and its coast stroked whole, the cuts not", () => {
  // Level 3: pieces of half a world; the square straddles the middle.
  const square = [0.375, 0.375, 0.625, 0.375, 0.625, 0.625, 0.375, 0.625, 0.375, 0.375];
  const pieces = roundTrip([square], 3);
  assert.deepEqual(pieces.map((p) => p.key), [0, 1, 2, 3]);
  const area = pieces.flatMap((p) => p.rings).reduce((sum, r) => sum + ringArea(r), 0);
  assert.ok(Math.abs(area - 0.0625) < 1e-12, "area " + area);
  const coast = pieces.flatMap((p) => p.lines);
  assert.equal(coast.length, 4, "each piece strokes the corner of the island it holds");
  assert.ok(Math.abs(coast.reduce((sum, l) => sum + lineLength(l), 0) - 1) < 1e-12);
  for (const line of coast) {
    for (let i = 0; i < line.length; i += 2) {
      const onCut = Math.abs(line[i] - 0.5) < 1e-12 && Math.abs(line[i + 1] - 0.5) < 1e-12;
      assert.ok(!onCut, "no coast reaches the middle, where only cuts meet");
    }
  }
});

test("land covering a whole piece fills it with no coast; a hole's coast is kept", () => {
  // Level 4: pieces of a quarter world. Land over [0.125, 0.875] with a
  // lake inside piece (1, 1).
  const land = [0.125, 0.125, 0.875, 0.125, 0.875, 0.875, 0.125, 0.875, 0.125, 0.125];
  const lake = [0.3125, 0.3125, 0.3125, 0.375, 0.375, 0.375, 0.375, 0.3125, 0.3125, 0.3125];
  const pieces = new Map(roundTrip([land, lake], 4).map((p) => [p.key, p]));
  const inner = pieces.get(2 * 4 + 2); // column 2, row 2: no coast
  assert.equal(inner.lines.length, 0);
  assert.ok(Math.abs(inner.rings.reduce((sum, r) => sum + ringArea(r), 0) - 0.0625) < 1e-12);
  const withLake = pieces.get(1 * 4 + 1);
  const lakeLine = withLake.lines.find((l) => Math.abs(lineLength(l) - 0.25) < 1e-12);
  assert.ok(lakeLine, "the lake is stroked all round");
  assert.deepEqual([lakeLine[0], lakeLine[1]], [lakeLine[lakeLine.length - 2], lakeLine[lakeLine.length - 1]]);
});

// A TopoJSON topology as world-atlas's, unquantized: each ring one arc.
function topology(rings) {
  return { type: "Topology", arcs: rings, objects: { land: { type: "MultiPolygon", arcs: rings.map((_, i) => [[i]]) } } };
}

test("land stitched across the antimeridian or round a pole lies where it is, with no line across the map", () => {
  const rings = landRings(topology([
    // An island across the antimeridian, as Fiji's or Wrangel Island's.
    [[178, -17], [-178, -17], [-178, -15], [178, -15], [178, -17]],
    // Land round the south pole, as Antarctica's: its ring closes across
    // the antimeridian once, not back across the world.
    [[0, -70], [45, -72], [90, -70], [135, -72], [180, -70], [-135, -72], [-90, -70], [-45, -72], [0, -70]],
    // The pole itself, which world-atlas keeps as a ring at -90°.
    [[-180, -90], [0, -90], [180, -90], [-180, -90]],
  ]));
  const places = [
    [-16, 179, true], [-16, -179, true], [-16, 170, false], [-16, -170, false], [-16, 0, false],
    [-75, 45, true], [-84, -135, true], [-85, 0, true], [-65, 45, false], [-65, -135, false], [0, 90, false],
  ];
  for (const level of [2, 3, 6]) {
    const pieces = roundTrip(rings, level);
    const fills = pieces.flatMap((p) => p.rings);
    for (const [lat, lon, land] of places) {
      assert.equal(insideRings(fills, ...worldFromLatLon(lat, lon)), land, "level " + level + ": " + lat + ", " + lon);
    }
    // No edge reaches across the map but along its bottom edge.
    for (const ring of fills) {
      for (let i = 0; i < ring.length; i += 2) {
        const [ax, ay, bx, by] = [ring[i], ring[i + 1], ring[(i + 2) % ring.length], ring[(i + 3) % ring.length]];
        assert.ok(Math.abs(bx - ax) < 0.25 || (ay > 0.999 && by > 0.999), "level " + level + ": an edge across the map");
      }
    }
    // The antimeridian and the map's bottom edge are where the land was
    // cut, not its coast.
    for (const line of pieces.flatMap((p) => p.lines)) {
      for (let i = 2; i < line.length; i += 2) {
        const [ax, ay, bx, by] = line.slice(i - 2, i + 2);
        assert.ok(!(ax === bx && (ax === 0 || ax === 1)), "level " + level + ": coast along the antimeridian");
        assert.ok(!(ay === by && ay > 0.999), "level " + level + ": coast along the map's bottom edge");
      }
    }
  }
});

test("positions keep a sixteenth of a pixel at the level's highest zoom", () => {
  const square = [0.40001, 0.40002, 0.40101, 0.40002, 0.40101, 0.40102, 0.40001, 0.40102, 0.40001, 0.40002];
  const level = 10;
  const [piece] = roundTrip([square], level);
  const step = 1 / levelUnits(level);
  const read = piece.rings[0];
  assert.equal(read.length, 8);
  for (let i = 0; i < 8; i += 2) {
    const near = (j) => Math.abs(read[j] - square[i]) <= step / 2 && Math.abs(read[j + 1] - square[i + 1]) <= step / 2;
    assert.ok([0, 2, 4, 6].some(near), "corner " + i / 2);
  }
  assert.ok(step * 256 * 2 ** 14 <= 1 / 16);
});

test("an island smaller than the simplification stays a dot of coast", () => {
  const tiny = [0.5, 0.5, 0.5001, 0.5, 0.5001, 0.5001, 0.5, 0.5];
  const pieces = roundTrip([tiny], 2);
  assert.equal(pieces.length, 1);
  assert.equal(pieces[0].lines.length, 1);
  assert.ok(pieces[0].lines[0].length >= 4, "a line of at least two points");
});

test("Douglas-Peucker keeps the ends and every point farther than the tolerance", () => {
  const line = [0, 0, 1, 0.01, 2, 0, 3, 0.5, 4, 0];
  assert.deepEqual(simplify(line, 0.1), [0, 0, 2, 0, 3, 0.5, 4, 0]);
  assert.deepEqual(simplify(line, 1), [0, 0, 4, 0]);
});

test("the coast of a cut ring runs between its cuts, never across the ring's end", () => {
  // A ring of five points; edges 1 and 3 are cuts.
  const ring = Float64Array.from([0, 0, 1, 0, 2, 0, 3, 0, 4, 0]);
  const lines = coastLines(ring, Uint8Array.from([0, 1, 0, 1, 0]));
  assert.deepEqual(lines.map((l) => [...l]), [[2, 0, 3, 0], [4, 0, 0, 0, 1, 0]]);
  assert.deepEqual(coastLines(ring, new Uint8Array(5)).map((l) => [...l]), [[0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0]]);
  assert.deepEqual(coastLines(ring, Uint8Array.from([1, 1, 1, 1, 1])), []);
});
