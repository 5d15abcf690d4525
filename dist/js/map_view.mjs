// The map: the offline land, the live vessels turned to their heading or
// course, the own vessel set apart, the selected vessel's track, the fishing
// spots, the saved zones and the place the assistant pointed at. Leaflet
// (dist/vendor/leaflet) draws it; the vessels are drawn on one canvas of
// their own (vessel_layer.mjs), and this module keeps them in step with the
// answers it is given.
import { addLand } from "./basemap.mjs";
import { vesselName, number } from "./format.mjs";
import { markerLook } from "./vessel_marker.mjs";
import { createVesselLayer } from "./vessel_layer.mjs";
import { el } from "./dom.mjs";
import { keepPopupInside } from "./popup_fit.mjs";
import { oneWorldLongitude } from "./coordinates.mjs";
import { addNauticalScale } from "./nautical_scale.mjs";
import { revealOnMap, centreBeside, coverOnMap } from "./free_view.mjs";
import { t } from "./i18n.mjs";
import { nameCloseButton, nameZoomButtons } from "./map_controls.mjs";
import { motionText, ownFixIsOld } from "./freshness.mjs";

const START_CENTRE = [12.2, 109.2]; // off Nha Trang
const START_ZOOM = 5; // the whole coast; the finer land loads when zooming in

// `placing()` is true while every click on the map places a point (the
// corners of a zone being drawn): a vessel or a spot's pin under the
// pointer then takes no click, and `onMapClick` gets it.
export function createMapView(container, { L, land, onVesselClick, onMapClick, placing = () => false, onError }) {
  const map = L.map(container, {
    center: START_CENTRE,
    zoom: START_ZOOM,
    minZoom: 2,
    maxZoom: 14,
    worldCopyJump: true,
    zoomControl: true,
    attributionControl: true,
  });
  map.attributionControl.setPrefix(false);
  map.attributionControl.addAttribution("Natural Earth · Leaflet");
  addNauticalScale(map, L);
  nameZoomButtons(map);

  addLand(map, { L, land, onError });

  // The vessels lie over the land, tracks and zones, under the spots' and
  // the assistant's pins (the marker pane, 600), all but the own vessel,
  // which lies over the pins and under the tooltips (650).
  map.createPane("vessels").style.zIndex = 590;
  map.createPane("own-vessel").style.zIndex = 610;
  const vesselLayer = createVesselLayer(map, {
    L, pane: "vessels", ownPane: "own-vessel", tooltipText, onClick: onVesselClick, takesClicks: () => !placing(),
  });
  const spotLayer = L.layerGroup().addTo(map);
  const trackLayer = L.layerGroup().addTo(map);
  const zoneLayer = L.layerGroup().addTo(map);
  const draftLayer = L.layerGroup().addTo(map);
  const placeLayer = L.layerGroup().addTo(map);
  let live = null;
  let selected = null;
  let centredOnOwn = false;
  // The chosen vessel's track, in two lines of one look: the samples' line
  // with its start, kept as drawn while the samples stay the same list,
  // and the stretch from the last sample on to the live position, set
  // again as the vessel moves. Leaflet makes a LatLng and a projected
  // point for each point it is given, and the whole track made again for
  // each new position (every 2 s) would leave up to 1,500 of each held
  // until the next one, long enough to reach the script engine's old
  // generation (live_records.mjs). { points, own, line, start, end }
  let track = null;

  // The popup stays where the click was, on whichever copy of the world;
  // the position it offers is the place itself.
  map.on("click", (event) => onMapClick(event.latlng.lat, oneWorldLongitude(event.latlng.lng), event.latlng));

  function tooltipText(vessel) {
    return vesselName(vessel) + " · " + motionText(number(vessel.sog, 1) + " " + t("unit.kn"), ownFixIsOld(live, vessel));
  }

  // The layer's items are kept per vessel and written again at each
  // answer, in one list: the layer holds them until the next answer, and new
  // ones every time would be held long enough to reach the script engine's
  // old generation (live_records.mjs). The list is written over in place and
  // cut to length after, never emptied first: an emptied list lets its
  // storage go, and filling it again makes new storage for the whole coast.
  const items = [];
  const itemOf = new Map(); // mmsi -> item
  let answer = 0;
  let placed = 0; // how many of `items` the answer being placed has filled

  function place(vessel, own) {
    if (!Number.isFinite(vessel.lat) || !Number.isFinite(vessel.lon)) return;
    const key = own ? "own" : vessel.mmsi;
    let item = itemOf.get(key);
    if (!item) {
      item = {};
      itemOf.set(key, item);
    }
    item.mmsi = vessel.mmsi;
    item.lat = vessel.lat;
    item.lon = vessel.lon;
    item.own = own;
    item.look = markerLook(vessel, { own, selected: vessel.mmsi === selected });
    item.vessel = vessel;
    item.answer = answer;
    items[placed] = item;
    placed += 1;
  }

  function drawVessels() {
    if (!live) return;
    answer += 1;
    placed = 0;
    if (live.own) place(live.own, true);
    for (const target of live.targets) place(target, false);
    if (items.length !== placed) items.length = placed;
    for (const [key, item] of itemOf) if (item.answer !== answer) itemOf.delete(key);
    vesselLayer.show(items);
  }

  return {
    map,
    showVessels(answer) {
      live = answer;
      drawVessels();
      if (live.own && !centredOnOwn && Number.isFinite(live.own.lat)) {
        centredOnOwn = true;
        map.setView([live.own.lat, live.own.lon], Math.max(map.getZoom(), 9));
      }
    },
    select(mmsi) {
      selected = mmsi;
      drawVessels();
    },
    // `points` the samples' [lat, lon], oldest first: the same list until
    // they change (selected_track.mjs); `end` the live position the line
    // runs on to, or null.
    showTrack(points, end, own) {
      if (points.length < 1) {
        this.clearTrack();
        return;
      }
      const look = { className: own ? "track track-own" : "track", weight: 3 };
      if (!track || track.own !== own) {
        trackLayer.clearLayers();
        track = {
          points, own,
          line: L.polyline(points, look).addTo(trackLayer),
          start: L.circleMarker(points[0], { radius: 4, className: "track-start" }).addTo(trackLayer),
          end: null,
        };
      } else if (track.points !== points) {
        track.points = points;
        track.line.setLatLngs(points);
        track.start.setLatLng(points[0]);
      }
      if (!end) {
        if (track.end) trackLayer.removeLayer(track.end);
        track.end = null;
        return;
      }
      const from = points[points.length - 1];
      if (track.end) {
        track.end.setLatLngs([from, end]);
        return;
      }
      track.end = L.polyline([from, end], look).addTo(trackLayer);
      track.start.bringToFront(); // the start lies over the line, as it did before the end came
    },
    clearTrack() {
      trackLayer.clearLayers();
      track = null;
    },
    showSpots(spots, onSpotClick) {
      spotLayer.clearLayers();
      for (const spot of spots) {
        const marker = L.marker([spot.lat, spot.lon], {
          icon: L.divIcon({ className: "spot-icon", html: "<span></span>", iconSize: [16, 16] }),
          keyboard: false,
        });
        marker.bindTooltip(el("span", { text: spot.name }), { direction: "top", offset: [0, -8] });
        marker.on("click", (event) => {
          L.DomEvent.stopPropagation(event);
          if (placing()) onMapClick(spot.lat, spot.lon, event.latlng);
          else onSpotClick(spot);
        });
        marker.addTo(spotLayer);
      }
    },
    // Saved zones: { name, ring } with the ring as [lat, lon] points.
    showZones(zones) {
      zoneLayer.clearLayers();
      for (const zone of zones) {
        if (zone.ring.length < 3) continue;
        L.polygon(zone.ring, { className: "zone", weight: 2, interactive: true })
          .bindTooltip(el("span", { text: zone.name }), { sticky: true })
          .addTo(zoneLayer);
      }
    },
    // The zone being drawn: its corners so far.
    showDraft(points) {
      draftLayer.clearLayers();
      if (!points.length) return;
      if (points.length > 2) L.polygon(points, { className: "zone zone-draft", weight: 2, interactive: false }).addTo(draftLayer);
      else L.polyline(points, { className: "zone zone-draft", weight: 2, interactive: false }).addTo(draftLayer);
      for (const point of points) L.circleMarker(point, { radius: 4, className: "zone-corner", interactive: false }).addTo(draftLayer);
    },
    popupAt(latlng, content) {
      const popup = L.popup({ closeButton: true, autoPan: true }).setLatLng(latlng).setContent(content);
      keepPopupInside(map, popup).openOn(map);
      nameCloseButton(popup);
    },
    closePopup() {
      map.closePopup();
    },
    // `cardBox`, the screen box of a card over the map's edge, if any: the
    // place is put in the middle of what the card leaves free.
    focus(lat, lon, zoom, cardBox = null) {
      const wanted = Math.max(map.getZoom(), zoom || 10);
      map.setView(centreBeside(map, lat, lon, wanted, cardBox), wanted);
    },
    // Brings the place into the part of the view the card leaves free when
    // it is not seen there; the zoom stays.
    reveal(lat, lon, cardBox = null) {
      return revealOnMap(map, lat, lon, cardBox);
    },
    // The place the assistant moved the map to: one pin, labelled when it
    // has a label, replaced by the next one.
    showPlace({ lat, lon, zoom, label }) {
      placeLayer.clearLayers();
      const marker = L.marker([lat, lon], {
        icon: L.divIcon({ className: "place-icon", html: "<span></span>", iconSize: [18, 18] }),
        keyboard: false,
        interactive: Boolean(label),
      });
      if (label) marker.bindTooltip(el("span", { text: label }), { permanent: true, direction: "top", offset: [0, -10] });
      marker.addTo(placeLayer);
      map.setView([lat, lon], zoom);
    },
    fit(points, cardBox = null) {
      if (!points.length) return;
      const cover = coverOnMap(container.getBoundingClientRect(), cardBox);
      const right = cover ? map.getSize().x - cover.left + 40 : 40;
      map.fitBounds(L.latLngBounds(points), { paddingTopLeft: [40, 40], paddingBottomRight: [right, 40], maxZoom: 12 });
    },
  };
}
