// The offline land: the wide view draws the coarse land, a close view the
// fine land once it has been read (the coarse one meanwhile), and the map's
// element tells when the land of the present zoom is drawn.
import test from "node:test";
import assert from "node:assert/strict";
import { addLand, FINE_FROM_ZOOM } from "../../dist/js/basemap.mjs";

// A map and a Leaflet with only what the land layer uses.
function fakeMap(zoom) {
  const layers = new Set();
  const handlers = {};
  const container = { dataset: {} };
  const map = {
    zoom,
    getZoom: () => map.zoom,
    hasLayer: (layer) => layers.has(layer),
    removeLayer: (layer) => layers.delete(layer),
    on: (event, handler) => { handlers[event] = handler; },
    getContainer: () => container,
    zoomTo(newZoom) {
      map.zoom = newZoom;
      handlers.zoomend();
    },
    land: () => container.dataset.land,
  };
  const L = {
    canvas: () => ({}),
    geoJSON: () => {
      const features = [];
      const layer = {
        addData: (data) => { features.push(data); return layer; },
        getLayers: () => features,
        addTo: () => { layers.add(layer); return layer; },
      };
      return layer;
    },
  };
  return { map, L, layers };
}

// fetchJson whose answers the test releases by URL.
function heldFetch() {
  const pending = {};
  const fetchJson = (url) => new Promise((resolve, reject) => { pending[url] = { resolve, reject }; });
  return { fetchJson, release: (url) => pending[url].resolve({ objects: { land: url } }), pending };
}

const topojson = { feature: (topology, object) => ({ type: "Feature", from: object }) };
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test("the wide view is drawn once the coarse land has been read", async () => {
  const { map, L, layers } = fakeMap(FINE_FROM_ZOOM - 1);
  const held = heldFetch();
  addLand(map, { L, topojson, fetchJson: held.fetchJson, onError: assert.fail });
  assert.equal(map.land(), "loading");
  held.release("/vendor/world-atlas/land-50m.json");
  await settle();
  assert.equal(map.land(), "drawn");
  assert.equal(layers.size, 1);
  assert.equal(held.pending["/vendor/world-atlas/land-10m.json"], undefined);
});

test("a close view shows the coarse land while the fine land is read, and is drawn only with the fine", async () => {
  const { map, L, layers } = fakeMap(FINE_FROM_ZOOM);
  const held = heldFetch();
  addLand(map, { L, topojson, fetchJson: held.fetchJson, onError: assert.fail });
  held.release("/vendor/world-atlas/land-50m.json");
  await settle();
  assert.equal(map.land(), "loading");
  assert.equal(layers.size, 1);
  const [coarse] = layers;
  held.release("/vendor/world-atlas/land-10m.json");
  await settle();
  assert.equal(map.land(), "drawn");
  assert.equal(layers.size, 1);
  assert.notEqual([...layers][0], coarse);

  // Back to the wide view: the coarse land again, already read.
  map.zoomTo(FINE_FROM_ZOOM - 2);
  assert.equal(map.land(), "drawn");
  assert.deepEqual([...layers], [coarse]);
});

test("land that cannot be read leaves the map loading and says why", async () => {
  const { map, L } = fakeMap(3);
  const held = heldFetch();
  const errors = [];
  addLand(map, { L, topojson, fetchJson: held.fetchJson, onError: (error) => errors.push(error) });
  held.pending["/vendor/world-atlas/land-50m.json"].reject(new Error("no such asset"));
  await settle();
  assert.equal(map.land(), "loading");
  assert.equal(errors.length, 1);
});
