// Leaflet names the buttons of its own controls in English ("Zoom in",
// "Zoom out", "Close popup"), whatever the page's language: as tooltips and
// as the names a screen reader says. The page's maps give those buttons the
// page's words instead, and mark them so that a change of language renames
// them with the rest of the page.
import { nameControl } from "./i18n.mjs";

// The zoom buttons of a map made with its zoom control.
export function nameZoomButtons(map) {
  const control = map.zoomControl && map.zoomControl.getContainer();
  if (!control) return;
  const zoomIn = control.querySelector(".leaflet-control-zoom-in");
  const zoomOut = control.querySelector(".leaflet-control-zoom-out");
  if (zoomIn) nameControl(zoomIn, "map.zoomIn");
  if (zoomOut) nameControl(zoomOut, "map.zoomOut");
}

// The close button (a ×) of a popup that is open.
export function nameCloseButton(popup) {
  const element = popup.getElement();
  const button = element ? element.querySelector(".leaflet-popup-close-button") : null;
  if (button) nameControl(button, "close");
}
