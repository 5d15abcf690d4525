// The part of the map the skipper actually sees. The chosen vessel's card
// floats over the map's right edge, beside the side column, so a vessel
// that lies under the card, or outside the map's view, is not seen even
// though it is "on the map". Choosing a vessel brings it into the free part
// of the view: the map is moved (never zoomed, which would change the
// picture the skipper has chosen) so that the vessel lies in the middle of
// what the card leaves free, and not moved at all when the vessel is
// already seen there.

// How far inside the view's edges (and outside the card) a vessel must lie
// to count as seen: a marker is about 22 px across.
export const SEEN_MARGIN = 24;

// The card's box as it lies over the map, in the map's own pixels
// ({ left, top, right, bottom }), or null when it does not cover the map.
// Both boxes are screen boxes (getBoundingClientRect).
export function coverOnMap(mapBox, cardBox) {
  if (!mapBox || !cardBox || !(cardBox.width > 0) || !(cardBox.height > 0)) return null;
  const left = Math.max(cardBox.left, mapBox.left) - mapBox.left;
  const right = Math.min(cardBox.left + cardBox.width, mapBox.left + mapBox.width) - mapBox.left;
  const top = Math.max(cardBox.top, mapBox.top) - mapBox.top;
  const bottom = Math.min(cardBox.top + cardBox.height, mapBox.top + mapBox.height) - mapBox.top;
  if (right <= left || bottom <= top) return null;
  return { left, top, right, bottom };
}

// The middle of the part of the map left of the card (the card stands at
// the map's right edge), or of the whole map without a card.
export function freeCentre(size, cover) {
  const right = cover ? cover.left : size.x;
  return { x: right / 2, y: size.y / 2 };
}

// Whether a point of the map (its pixels) is seen: inside the view and
// not under the card.
export function isSeen(point, size, cover, margin = SEEN_MARGIN) {
  const inView = point.x >= margin && point.x <= size.x - margin && point.y >= margin && point.y <= size.y - margin;
  if (!inView) return false;
  if (!cover) return true;
  const under = point.x >= cover.left - margin && point.x <= cover.right + margin &&
    point.y >= cover.top - margin && point.y <= cover.bottom + margin;
  return !under;
}

// The pixels to move the map by (as Leaflet's panBy takes them) so that a
// point not seen comes to the middle of the free part; null when it is seen.
export function revealShift(point, size, cover) {
  if (isSeen(point, size, cover)) return null;
  const centre = freeCentre(size, cover);
  return { x: Math.round(point.x - centre.x), y: Math.round(point.y - centre.y) };
}

// Moves `map` (Leaflet's) so that the place is seen beside the card whose
// screen box is `cardBox` (null without a card); says whether it moved.
export function revealOnMap(map, lat, lon, cardBox) {
  const cover = coverOnMap(map.getContainer().getBoundingClientRect(), cardBox);
  const shift = revealShift(map.latLngToContainerPoint([lat, lon]), map.getSize(), cover);
  if (!shift) return false;
  map.panBy([shift.x, shift.y]);
  return true;
}

// The view's centre at zoom `zoom` that puts the place in the middle of the
// free part (for the card's "go to the vessel").
export function centreBeside(map, lat, lon, zoom, cardBox) {
  const size = map.getSize();
  const cover = coverOnMap(map.getContainer().getBoundingClientRect(), cardBox);
  const centre = freeCentre(size, cover);
  const at = map.project([lat, lon], zoom);
  return map.unproject([at.x + size.x / 2 - centre.x, at.y + size.y / 2 - centre.y], zoom);
}
