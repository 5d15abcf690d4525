// A popup on the map stays inside the map when the map changes size. Leaflet
// pans a popup into view only as it opens; when the window narrows
// afterwards, the map keeps its centre and a popup near its edge slides out
// under the side column. On each change of the map's size the open popup
// is laid out again, which pans it back into view as opening does.

// Returns `popup`, followed from now until it is closed.
export function keepPopupInside(map, popup) {
  const fit = () => {
    if (popup.isOpen()) popup.update();
  };
  map.on("resize", fit);
  popup.on("remove", () => map.off("resize", fit));
  return popup;
}
