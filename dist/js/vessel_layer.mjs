// The live vessels on one canvas over the map. A busy coast has two
// thousand of them; as a page element each (with its own picture, tooltip
// and place on the compositor) they cost the web process a hundred
// kilobytes apiece and a restyle of every one on every answer. Drawn on one
// canvas they cost a few hundred bytes each and one redraw per answer.
//
// The other vessels lie under the pins of the map (spots, the assistant's
// place), which are few and small and stay clickable over a busy coast; the
// own vessel lies over every pin, so the skipper always sees it. It alone is
// drawn on a small canvas of its own, carried by a marker in a pane above
// the pins, so that it moving each second leaves the big canvas alone.
//
// Neither canvas takes pointer events (the zones and tracks under them keep
// theirs); clicks and pointer moves on the map are looked up here first,
// before Leaflet sees them: a click on a vessel selects it and goes no
// further (no zoom), though it closes an open popup as any click on the map
// does; the pointer turns to a hand over a vessel and its tooltip (name and
// speed) shows above it, as a marker's did, alone: the tooltips that follow
// the pointer over what lies under the vessel (a zone, a pin under the own
// vessel) are hidden meanwhile. The map's controls, popups and tooltips keep
// their own clicks, and so do the pins, but where the own vessel covers them.
// While the map's clicks place points (the corners of a zone being drawn),
// a vessel takes neither clicks nor the pointer: every click is a corner,
// however many vessels lie on the water.
//
// Leaflet's renderer base (L.Renderer) keeps the big canvas where the view
// is, with a margin, and scales it during a zoom; the drawing is this
// module's.
import { drawMarkers, drawnBefore, markerAt, sameDrawing, sameLook } from "./vessel_marker.mjs";
import { el } from "./dom.mjs";
import { keepInView } from "./basemap.mjs";

const FILLS = ["--own", "--target", "--target-b"];

// The colours of the looks' fill names, from the page's style sheet.
function paletteOf(element, getComputedStyle) {
  const style = getComputedStyle(element);
  const colours = {};
  for (const name of FILLS) colours[name] = style.getPropertyValue(name).trim();
  return colours;
}

// Parts of the map whose clicks are their own, over every vessel; and the
// pins, whose clicks are their own over every vessel but the own one.
const ABOVE_VESSELS = ".leaflet-control-container, .leaflet-popup-pane, .leaflet-tooltip-pane";
const PINS = ".leaflet-marker-pane";

// Room around the own vessel's marker on its canvas for the outline's
// corners (a mitred bow reaches past the marker's square).
const OWN_MARGIN = 8;

// `pane` is the map pane the vessels' canvas lies in, under the pins;
// `ownPane` the one of the own vessel, over them; `tooltipText(vessel)` is
// the tooltip's text; `onClick(mmsi)` is called for a click on a vessel;
// `takesClicks()` says whether a vessel's clicks are its own now (false
// while the clicks place points). Each vessel handed to `show` is
// { mmsi, lat, lon, own, look, vessel }.
export function createVesselLayer(map, { L, pane, ownPane, tooltipText, onClick, takesClicks = () => true, env = globalThis }) {
  let vessels = [];
  // What is shown, own vessel included: { mmsi, x, y, size, own, look, item }
  // in drawing order, layer pixels. Two lists whose entries are written
  // again at each drawing, in turn, so that the last drawing stays to be
  // compared with the next: a drawing makes no objects the layer then
  // holds (see live_records.mjs for why that matters).
  const drawings = [[], []];
  let drawn = drawings[0];
  let onCanvas = 0; // how many of `drawn` (the first) are on the big canvas
  let hovered = null; // mmsi under the pointer
  let palette = null;
  let frame = null;
  const tooltip = L.tooltip({ direction: "top" });
  const tooltipContent = el("span");
  const others = new Set(); // the map's other open tooltips that follow the pointer

  const Canvas = L.Renderer.extend({
    _initContainer() {
      this._container = env.document.createElement("canvas");
      this._container.style.pointerEvents = "none";
      this._ctx = this._container.getContext("2d", { willReadFrequently: true });
    },
    _destroyContainer() {
      this._container.remove();
      delete this._ctx;
      delete this._container;
    },
    _update() {
      if (this._map._animatingZoom && this._bounds) return;
      L.Renderer.prototype._update.call(this);
      const bounds = this._bounds;
      const size = bounds.getSize();
      const scale = env.devicePixelRatio > 1 ? 2 : 1;
      L.DomUtil.setPosition(this._container, bounds.min);
      this._container.width = scale * size.x;
      this._container.height = scale * size.y;
      this._container.style.width = size.x + "px";
      this._container.style.height = size.y + "px";
      this._scale = scale;
      draw(true);
    },
  });
  const canvas = new Canvas({ pane, padding: 0.1 });

  // The own vessel: a non-interactive marker (clicks fall through to the
  // map, where they are looked up as any other) holding a small canvas.
  const own = { marker: null, canvas: null, look: null, scale: 0 };

  function ownIcon(size) {
    const box = size + 2 * OWN_MARGIN;
    return L.divIcon({ className: "own-vessel-icon", html: own.canvas, iconSize: [box, box] });
  }

  // Shows the own vessel as `placed` (in `drawn`), or hides it for null.
  function showOwn(placed) {
    if (!placed) {
      if (own.marker) own.marker.remove();
      own.marker = null;
      return;
    }
    const { item, look } = placed;
    if (!own.marker) {
      own.canvas = env.document.createElement("canvas");
      own.canvas.style.pointerEvents = "none";
      own.look = null;
      own.marker = L.marker([item.lat, item.lon], { pane: ownPane, icon: ownIcon(look.size), interactive: false, keyboard: false });
      own.marker.addTo(map);
    } else {
      const at = own.marker.getLatLng();
      if (at.lat !== item.lat || at.lng !== item.lon) own.marker.setLatLng([item.lat, item.lon]);
      if (own.look.size !== look.size) own.marker.setIcon(ownIcon(look.size));
    }
    const scale = canvas._scale;
    if (own.look && own.scale === scale && sameLook(own.look, look)) return;
    own.look = look;
    own.scale = scale;
    const box = look.size + 2 * OWN_MARGIN;
    own.canvas.width = scale * box;
    own.canvas.height = scale * box;
    own.canvas.style.width = box + "px";
    own.canvas.style.height = box + "px";
    // In memory, as the big canvas: see memoryCanvas in basemap.mjs.
    const ctx = own.canvas.getContext("2d", { willReadFrequently: true });
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    ctx.clearRect(0, 0, box, box);
    drawMarkers(ctx, [{ look, x: box / 2, y: box / 2 }], palette);
  }

  // Draws the vessels, unless the picture would be the one already shown
  // (a quiet coast, or only the own vessel moved): a canvas left alone costs
  // the compositor nothing. `relaid` says the canvas was laid anew, and blank.
  // During a zoom the canvas is only scaled: an answer arriving then waits
  // for the zoom's end, when the canvas is laid and drawn anew, so that the
  // picture, `drawn` and the canvas's bounds always belong to one zoom.
  function draw(relaid) {
    frame = null;
    const ctx = canvas._ctx;
    const bounds = canvas._bounds;
    if (!ctx || !bounds || map._animatingZoom) return;
    if (!palette) palette = paletteOf(map.getContainer(), env.getComputedStyle);
    const last = drawn;
    const placed = drawings[last === drawings[0] ? 1 : 0];
    let count = 0;
    for (const item of vessels) {
      const point = map.latLngToLayerPoint([item.lat, item.lon]).round();
      const half = item.look.size;
      if (point.x < bounds.min.x - half || point.x > bounds.max.x + half) continue;
      if (point.y < bounds.min.y - half || point.y > bounds.max.y + half) continue;
      const entry = placed[count] || (placed[count] = {});
      entry.mmsi = item.mmsi;
      entry.x = point.x;
      entry.y = point.y;
      entry.size = item.look.size;
      entry.own = item.own;
      entry.look = item.look;
      entry.item = item;
      count += 1;
    }
    placed.length = count;
    placed.sort(drawnBefore);
    drawn = placed;
    // The own vessel, drawn last, is on a canvas of its own.
    const others = count > 0 && placed[count - 1].own ? count - 1 : count;
    const unchanged = !relaid && sameDrawing(last, placed, onCanvas, others);
    onCanvas = others;
    if (!unchanged) {
      ctx.setTransform(canvas._scale, 0, 0, canvas._scale, 0, 0);
      ctx.clearRect(0, 0, bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
      ctx.translate(-bounds.min.x, -bounds.min.y);
      drawMarkers(ctx, placed, palette, others);
    }
    showOwn(others < count ? placed[others] : null);
    refreshTooltip();
  }

  function redrawSoon() {
    if (frame === null) frame = env.requestAnimationFrame(() => draw(false));
  }

  // While the map is dragged the canvas moves with it, and is laid again
  // once the view leaves its margin.
  keepInView(map, canvas);

  function vesselAt(layerPoint) {
    const hit = markerAt(drawn, layerPoint.x, layerPoint.y);
    return hit ? hit.item : null;
  }

  function refreshTooltip() {
    if (hovered === null) return;
    const item = vessels.find((v) => v.mmsi === hovered);
    if (!item) {
      unhover();
      return;
    }
    tooltipContent.textContent = tooltipText(item.vessel);
    tooltip.options.offset = [0, -item.look.size / 2];
    tooltip.setLatLng([item.lat, item.lon]);
    if (!map.hasLayer(tooltip)) {
      tooltip.setContent(tooltipContent);
      map.openTooltip(tooltip);
      for (const other of others) setShown(other, false);
    } else {
      tooltip.update();
    }
  }

  function unhover() {
    hovered = null;
    map.getContainer().style.cursor = "";
    if (map.hasLayer(tooltip)) map.closeTooltip(tooltip);
    for (const other of others) setShown(other, true);
  }

  function setShown(other, shown) {
    const element = other.getElement();
    if (element) element.style.visibility = shown ? "" : "hidden";
  }

  // A tooltip bound to something under a vessel opens on the pointer's way
  // in, before or while the vessel is hovered; labels that stay open are no
  // pointer's.
  map.on("tooltipopen", ({ tooltip: other }) => {
    if (other === tooltip || other.options.permanent) return;
    others.add(other);
    if (hovered !== null) setShown(other, false);
  });
  map.on("tooltipclose", ({ tooltip: other }) => {
    if (others.delete(other)) setShown(other, true);
  });

  // The point of the drawing under a pointer event, read off the canvas as
  // it lies on the screen: during a zoom the map's view is already the new
  // one while the canvas still shows the old drawing, scaled.
  function drawingPoint(event) {
    const bounds = canvas._bounds;
    const box = canvas._container.getBoundingClientRect();
    if (!bounds || !box.width || !box.height) return null;
    const size = bounds.getSize();
    return {
      x: bounds.min.x + ((event.clientX - box.left) * size.x) / box.width,
      y: bounds.min.y + ((event.clientY - box.top) * size.y) / box.height,
    };
  }

  // The vessel under a pointer event on the map, or null. The own vessel is
  // drawn last, so where it is hit it is the one found.
  function vesselUnder(event) {
    const target = event.target;
    if (target.closest && target.closest(ABOVE_VESSELS)) return null;
    const point = drawingPoint(event);
    const item = point ? vesselAt(point) : null;
    if (item && !item.own && target.closest && target.closest(PINS)) return null;
    return item;
  }

  const container = map.getContainer();
  const claim = (event) => {
    if (map.dragging && map.dragging.moved()) return; // the end of a drag, not a click
    const item = takesClicks() ? vesselUnder(event) : null;
    if (!item) return;
    event.stopPropagation();
    if (event.type !== "click") return;
    // Leaflet closes its popups on the map's "preclick", which it fires
    // for a click that reaches it; this one does not.
    const containerPoint = map.mouseEventToContainerPoint(event);
    const layerPoint = map.containerPointToLayerPoint(containerPoint);
    map.fire("preclick", { originalEvent: event, containerPoint, layerPoint, latlng: map.layerPointToLatLng(layerPoint) });
    onClick(item.mmsi);
  };
  container.addEventListener("click", claim, true);
  container.addEventListener("dblclick", claim, true);
  container.addEventListener("mousemove", (event) => {
    if (map.dragging && map.dragging.moving()) return;
    const item = takesClicks() ? vesselUnder(event) : null;
    if (!item) {
      if (hovered !== null) unhover();
      return;
    }
    if (item.mmsi === hovered) return;
    hovered = item.mmsi;
    container.style.cursor = "pointer";
    refreshTooltip();
  });
  container.addEventListener("mouseleave", () => hovered !== null && unhover());
  map.on("dragstart zoomstart", () => hovered !== null && unhover());

  canvas.addTo(map);

  return {
    // The vessels to draw; the canvas is redrawn on the next frame.
    show(items) {
      vessels = items;
      // How many the map holds, in view or not, for whoever waits for them
      // (as the land's state).
      const dataset = map.getContainer().dataset;
      if (dataset.vessels !== String(items.length)) dataset.vessels = String(items.length);
      redrawSoon();
    },
  };
}
