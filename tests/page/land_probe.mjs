// Whether a place is land in the pieces the page reads: the rings are
// filled even-odd, as the map's canvas fills them.
import { piecesInBox, readPiece, worldFromLatLon } from "../../dist/js/land_tiles.mjs";

// Whether the world point (x, y) is inside an odd number of the rings.
export function insideRings(rings, x, y) {
  let inside = false;
  for (const ring of rings) {
    const n = ring.length / 2;
    for (let i = 0, j = n - 1; i < n; j = i++) {
      const [xi, yi, xj, yj] = [ring[2 * i], ring[2 * i + 1], ring[2 * j], ring[2 * j + 1]];
      if (yi > y !== yj > y && x < xj + ((y - yj) * (xi - xj)) / (yi - yj)) inside = !inside;
    }
  }
  return inside;
}

// Whether (lat, lon) is land in a level's file, given as its buffer and index.
export function landAt(buffer, level, index, lat, lon) {
  const [x, y] = worldFromLatLon(lat, lon);
  const rings = [];
  for (const { key } of piecesInBox(level, [x, y, x, y])) {
    if (index.has(key)) rings.push(...readPiece(buffer, level, key, index.get(key)).rings);
  }
  return insideRings(rings, x, y);
}
