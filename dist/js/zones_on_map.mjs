// The account's fishing zones on the page: the zones panel (zones_panel.mjs)
// and what follows it elsewhere. The saved zones and the one being drawn are
// drawn on the map, and the assistant's zone picker is told of every change,
// since a question may carry either. While a zone is drawn with its panel
// open, every click on the map is its next corner, one on a spot's pin or on
// a vessel alike (the map view asks `placing()` before a pin or a vessel
// takes a click); otherwise a click on the water offers to keep the place as
// a fishing spot. A drawing left open behind another panel is kept as it is
// and takes no clicks. The zones belong to whoever is signed in: they are
// read again at every change of session, so a sign-out takes them and the
// drawing off the map.
import { el, button } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { position } from "./format.mjs";
import { createZonesPanel } from "./zones_panel.mjs";

// `mapView` is the map; `zonesChanged()` tells the assistant's zone picker;
// `newSpotAt(lat, lon)` opens a new fishing spot at a place.
export function createZonesOnMap(invoke, { language, confirm, mapView, zonesChanged, newSpotAt }) {
  const panel = createZonesPanel(invoke, {
    language,
    confirm,
    onZones(list) {
      mapView.showZones(list);
      zonesChanged();
    },
    onDraft(points) {
      mapView.showDraft(points);
      zonesChanged();
    },
    onFocus: (ring) => mapView.fit(ring),
  });

  function offerSpotAt(lat, lon, latlng) {
    const save = button(t("spots.saveHere"), () => {
      mapView.closePopup();
      newSpotAt(lat, lon);
    }, "primary");
    // The popup stands in the page while open: its label follows a change of
    // language like the page's own.
    save.dataset.t = "spots.saveHere";
    const content = el("div", { className: "map-popup" }, [el("div", { text: position(lat, lon) }), save]);
    mapView.popupAt(latlng, content);
  }

  return {
    placing: panel.placing,
    // A click on the map that no vessel or pin took for itself.
    mapClick(lat, lon, latlng) {
      if (panel.placing()) panel.addPoint(lat, lon);
      else offerSpotAt(lat, lon, latlng);
    },
    sessionChanged: () => panel.load(),
    attachable: panel.attachable,
    rerender: panel.rerender,
  };
}
