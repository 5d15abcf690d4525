// The offline base map: Natural Earth land polygons carried in the page
// (dist/vendor/world-atlas), turned from TopoJSON into GeoJSON here. The
// 1:50m land draws the wide view; from zoom 6 on, the 1:10m land takes over
// for coastlines close to one kilometre, loaded the first time it is
// needed. No tile is ever fetched from a network.

const COARSE_URL = "/vendor/world-atlas/land-50m.json";
const FINE_URL = "/vendor/world-atlas/land-10m.json";
export const FINE_FROM_ZOOM = 6;

export function landStyle() {
  return { stroke: true, color: "#5b7a62", weight: 1, fillColor: "#2c4a3a", fillOpacity: 1, interactive: false };
}

// Reads one of the page's own JSON files (served from the program, never
// from a network).
export async function fetchJson(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ": " + response.status);
  return response.json();
}

async function landGeoJson(url, fetchJson, topojson) {
  const topology = await fetchJson(url);
  return topojson.feature(topology, topology.objects.land);
}

export function addLand(map, { L, topojson, fetchJson, onError }) {
  const renderer = L.canvas({ padding: 0.5 });
  const coarse = L.geoJSON(null, { style: landStyle, renderer });
  const fine = L.geoJSON(null, { style: landStyle, renderer });
  let fineLoad = null;

  function useFine() {
    return map.getZoom() >= FINE_FROM_ZOOM;
  }

  // The map's element says whether the land of the present zoom is drawn
  // ("drawn") or still being read ("loading"), for whoever waits for it.
  function mark() {
    const wanted = useFine() ? fine : coarse;
    map.getContainer().dataset.land = map.hasLayer(wanted) && wanted.getLayers().length ? "drawn" : "loading";
  }

  function update() {
    if (useFine()) {
      if (!fineLoad) {
        fineLoad = landGeoJson(FINE_URL, fetchJson, topojson).then((data) => fine.addData(data));
        fineLoad.then(update, onError);
      }
      if (fine.getLayers().length) {
        if (!map.hasLayer(fine)) fine.addTo(map);
        if (map.hasLayer(coarse)) map.removeLayer(coarse);
        mark();
        return;
      }
    } else if (map.hasLayer(fine)) {
      map.removeLayer(fine);
    }
    if (!map.hasLayer(coarse)) coarse.addTo(map);
    mark();
  }

  mark();
  landGeoJson(COARSE_URL, fetchJson, topojson).then((data) => {
    coarse.addData(data);
    update();
  }, onError);
  map.on("zoomend", update);
}
