// The offline land on a map: the level of the zoom is read once, only the
// pieces around the view become map objects, a view that moved on before
// its land arrived is not drawn, the map's element tells when the land of
// the present view is drawn, and the pieces' fills meet where they are cut.
import test from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { addLand, createLandSource } from "../../dist/js/basemap.mjs";
import { PIECE_PIXELS, landUrl, latLonFromWorld, worldFromLatLon } from "../../dist/js/land_tiles.mjs";
import { levelFile } from "../../tools/land/make_land.mjs";

// A map of 1000 x 800 pixels in Web Mercator, and a Leaflet with only what
// the land layer uses.
function fakeMap(zoom, [lat, lon]) {
  const layers = new Set();
  const handlers = {};
  const container = { dataset: {} };
  const map = {
    zoom,
    centre: worldFromLatLon(lat, lon),
    getZoom: () => map.zoom,
    getSize: () => ({ x: 1000, y: 800 }),
    containerPointToLatLng([x, y]) {
      const world = 256 * 2 ** map.zoom;
      const [lat2, lng] = latLonFromWorld(map.centre[0] + (x - 500) / world, map.centre[1] + (y - 400) / world);
      return { lat: lat2, lng };
    },
    hasLayer: (layer) => layers.has(layer),
    on: (event, handler) => { handlers[event] = handler; },
    whenReady: (handler) => handler(),
    getContainer: () => container,
    moveTo(newZoom, [newLat, newLon]) {
      map.zoom = newZoom;
      map.centre = worldFromLatLon(newLat, newLon);
      handlers.moveend();
    },
    land: () => container.dataset.land,
  };
  const shapes = [];
  const shape = (kind) => (latlngs, options) => {
    const item = { kind, options, latlngs, sets: 0 };
    item.setLatLngs = (next) => { item.latlngs = next; item.sets++; return item; };
    item.addTo = () => { layers.add(item); return item; };
    shapes.push(item);
    return item;
  };
  const L = { Canvas: { extend: () => function Canvas() {} }, polygon: shape("fill"), polyline: shape("coast") };
  return { map, L, shapes };
}

// Small square islands at the given [lat, lon] south-west corners, as
// every level's file.
function islandFiles(corners) {
  const island = (lat, lon) => {
    const ring = [];
    for (const [dLat, dLon] of [[0, 0], [0, 0.3], [0.3, 0.3], [0.3, 0], [0, 0]]) ring.push(...worldFromLatLon(lat + dLat, lon + dLon));
    return ring;
  };
  const rings = corners.map(([lat, lon]) => island(lat, lon));
  const files = new Map();
  for (let level = 2; level <= 10; level++) {
    const bytes = levelFile(rings, level);
    files.set(landUrl(level), bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  }
  return files;
}

// One island off Nha Trang and one off Sri Lanka.
const files = islandFiles([[12.1, 109.3], [7.5, 81.9]]);

// fetchBytes whose answers the test releases by URL, counting the reads.
function heldFetch() {
  const pending = {};
  const reads = [];
  const fetchBytes = (url) => new Promise((resolve, reject) => {
    reads.push(url);
    pending[url] = { resolve: () => resolve(files.get(url)), reject };
  });
  return { fetchBytes, release: (url) => pending[url].resolve(), pending, reads };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function ringCount(shapes, kind) {
  return shapes.find((s) => s.kind === kind).latlngs.length;
}

test("a close view reads its level once and draws only the land around it", async () => {
  const { map, L, shapes } = fakeMap(9, [12.2, 109.2]);
  const held = heldFetch();
  addLand(map, { L, land: createLandSource(held.fetchBytes), onError: assert.fail });
  assert.equal(map.land(), "loading");
  assert.deepEqual(held.reads, [landUrl(9)]);
  held.release(landUrl(9));
  await settle();
  assert.equal(map.land(), "drawn");
  // The island off Nha Trang, not the one off Sri Lanka.
  assert.equal(ringCount(shapes, "fill"), 1);
  assert.ok(ringCount(shapes, "coast") >= 1);
  assert.ok(shapes.find((s) => s.kind === "fill").latlngs[0].every(([lat, lon]) => lat > 12 && lon > 109));
  assert.equal(shapes.find((s) => s.kind === "coast").options.weight, 1);

  // A small pan keeps the same pieces: nothing is made again.
  const sets = shapes.map((s) => s.sets);
  map.moveTo(9, [12.21, 109.21]);
  await settle();
  assert.deepEqual(shapes.map((s) => s.sets), sets);
  assert.equal(map.land(), "drawn");
});

test("zooming to another level reads it while the old land stays, and back needs no new read", async () => {
  const { map, L, shapes } = fakeMap(9, [12.2, 109.2]);
  const held = heldFetch();
  addLand(map, { L, land: createLandSource(held.fetchBytes), onError: assert.fail });
  held.release(landUrl(9));
  await settle();
  map.moveTo(12, [12.2, 109.4]);
  assert.equal(map.land(), "loading");
  assert.equal(ringCount(shapes, "fill"), 1, "the level-9 land is shown meanwhile");
  held.release(landUrl(10));
  await settle();
  assert.equal(map.land(), "drawn");
  map.moveTo(9, [12.2, 109.2]);
  await settle();
  assert.equal(map.land(), "drawn");
  assert.deepEqual(held.reads, [landUrl(9), landUrl(10)]);
});

test("a view that moved on before its land arrived is not drawn", async () => {
  const { map, L, shapes } = fakeMap(3, [12.2, 109.2]);
  const held = heldFetch();
  addLand(map, { L, land: createLandSource(held.fetchBytes), onError: assert.fail });
  map.moveTo(7, [7.6, 82]);
  held.release(landUrl(3));
  await settle();
  assert.equal(map.land(), "loading");
  assert.equal(shapes[0].sets, 0);
  held.release(landUrl(7));
  await settle();
  assert.equal(map.land(), "drawn");
  assert.ok(shapes.find((s) => s.kind === "fill").latlngs[0].every(([lat, lon]) => lat < 8 && lon < 83));
});

test("a view across 180° draws the land of both sides, each on its copy of the world", async () => {
  // Viti Levu west of the antimeridian, Tongatapu east of it.
  const pacific = islandFiles([[-18, 178], [-21.2, -175.3]]);
  const fetchBytes = async (url) => pacific.get(url);
  const cases = [
    // zoom, view centre, the west ends of the islands drawn
    [9, [-18, 178.1], [178]],
    [6, [-19.5, 180], [178, 184.7]],
    [6, [-19.5, -180], [-182, -175.3]],
    [6, [-19.5, 540], [538, 544.7]], // dragged a world on to the east
    // More than a world wide: level 2 is one piece, the whole world, drawn
    // on every copy the view and its margin reach.
    [2, [0, 0], [-535.3, -182, -175.3, 178, 184.7, 538]],
  ];
  // One map moved from view to view: from 180° to -180° the same pieces are
  // in view, on other copies of the world.
  const { map, L, shapes } = fakeMap(...cases[0].slice(0, 2));
  addLand(map, { L, land: createLandSource(fetchBytes), onError: assert.fail });
  for (const [zoom, centre, westEnds] of cases) {
    map.moveTo(zoom, centre);
    while (map.land() !== "drawn") await settle();
    for (const kind of ["fill", "coast"]) {
      const drawn = shapes.find((s) => s.kind === kind).latlngs
        .map((ring) => Math.round(10 * Math.min(...ring.map(([, lon]) => lon))) / 10)
        .sort((a, b) => a - b);
      assert.deepEqual(drawn, westEnds, kind + " at zoom " + zoom + " over " + centre);
    }
  }
});

test("the land's files are shared by every map, and a failed read is tried again", async () => {
  const held = heldFetch();
  const land = createLandSource(held.fetchBytes);
  const errors = [];
  const first = fakeMap(5, [12.2, 109.2]);
  addLand(first.map, { L: first.L, land, onError: (error) => errors.push(error) });
  held.pending[landUrl(5)].reject(new Error("no such asset"));
  await settle();
  assert.equal(first.map.land(), "loading");
  assert.equal(errors.length, 1);

  const second = fakeMap(5, [12.2, 109.2]);
  addLand(second.map, { L: second.L, land, onError: assert.fail });
  const third = fakeMap(5, [12.2, 109.2]);
  addLand(third.map, { L: third.L, land, onError: assert.fail });
  held.release(landUrl(5));
  await settle();
  assert.equal(second.map.land(), "drawn");
  assert.equal(third.map.land(), "drawn");
  assert.deepEqual(held.reads, [landUrl(5), landUrl(5)]);
});

// The vendored Leaflet, for what its renderer does to every path before
// drawing it; it looks at the browser once while it loads, so it is shown a
// bare one for that moment.
function vendoredLeaflet() {
  const navigator = { userAgent: "", platform: "" };
  const browser = {
    window: { devicePixelRatio: 1, navigator, addEventListener() {} },
    document: { documentElement: { style: {} }, createElement: () => ({ style: {} }), createElementNS: () => ({}) },
    navigator,
  };
  const added = Object.keys(browser).filter((name) => !(name in globalThis));
  for (const name of added) globalThis[name] = browser[name];
  try {
    return createRequire(import.meta.url)("../../dist/vendor/leaflet/leaflet.js");
  } finally {
    for (const name of added) delete globalThis[name];
  }
}

test("the land's fill keeps every point on the pieces' sides, so the pieces meet with no seam", async () => {
  // Zoom 5 over Sumatra, which the equator, a row boundary of level 5's
  // pieces, crosses. Leaflet rounds each point to a pixel and smooths each
  // ring by the path's smoothFactor: a point of a cut dropped on one side
  // but not on the other opens a sliver along the cut, a straight seam of
  // sea across the land.
  const Leaflet = vendoredLeaflet();
  const { map, L, shapes } = fakeMap(5, [0, 101]);
  const fromDisk = async (url) => {
    const bytes = readFileSync(new URL("../../dist" + url, import.meta.url));
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  };
  addLand(map, { L, land: createLandSource(fromDisk), onError: assert.fail });
  while (map.land() !== "drawn") await settle();
  const fill = shapes.find((s) => s.kind === "fill");
  const smoothing = fill.options.smoothFactor ?? Leaflet.Polygon.prototype.options.smoothFactor;
  const key = (p) => p.x + "," + p.y;
  let sidePoints = 0;
  for (const latlngs of fill.latlngs) {
    const ring = latlngs.map(([lat, lon]) => Leaflet.CRS.EPSG3857.latLngToPoint(Leaflet.latLng(lat, lon), 5).round());
    const drawn = new Set(Leaflet.LineUtil.simplify(ring, smoothing).map(key));
    for (const p of ring) {
      if (p.x % PIECE_PIXELS && p.y % PIECE_PIXELS) continue;
      sidePoints++;
      assert.ok(drawn.has(key(p)), "the point " + key(p) + " on a piece's side is drawn");
    }
  }
  assert.ok(sidePoints > 50, sidePoints + " points on the pieces' sides");
});
