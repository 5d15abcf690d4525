// The live vessels on one canvas over the map. A busy coast has two
// thousand of them; as a page element each (with its own picture, tooltip
// and place on the compositor) they cost the web process a hundred
// kilobytes apiece and a restyle of every one on every answer. Drawn on one
// canvas they cost a few hundred bytes each and one redraw per answer.
//
// The canvas takes no pointer events (the zones and tracks under it keep
// theirs); clicks and pointer moves on the map are looked up here first,
// before Leaflet sees them: a click on a vessel's marker selects it and goes
// no further (no popup, no zoom), the pointer turns to a hand over one and
// its tooltip (name and speed) shows above it, as a marker's did. The map's
// controls, popups and the pins above the vessels keep their own clicks.
//
// Leaflet's renderer base (L.Renderer) keeps the canvas where the view is,
// with a margin, and scales it during a zoom; the drawing is this module's.
import { drawMarkers, drawingOrder, markerAt, sameDrawing } from "./vessel_marker.mjs";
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

// Parts of the map whose clicks are their own, over the vessels.
const ABOVE_VESSELS = ".leaflet-control-container, .leaflet-popup-pane, .leaflet-marker-pane, .leaflet-tooltip-pane";

// `pane` is the map pane the canvas lies in; `tooltipText(vessel)` is the
// tooltip's text; `onClick(mmsi)` is called for a click on a vessel. Each
// vessel handed to `show` is { mmsi, lat, lon, own, look, vessel }.
export function createVesselLayer(map, { L, pane, tooltipText, onClick, env = globalThis }) {
  let vessels = [];
  let drawn = []; // what the canvas shows: { mmsi, x, y, size, item } in drawing order, layer pixels
  let hovered = null; // mmsi under the pointer
  let palette = null;
  let frame = null;
  const tooltip = L.tooltip({ direction: "top" });
  const tooltipContent = el("span");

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

  // Draws the vessels, unless the picture would be the one already shown
  // (an own vessel lying still, a quiet coast): a canvas left alone costs the
  // compositor nothing. `relaid` says the canvas was laid anew, and blank.
  // During a zoom the canvas is only scaled: an answer arriving then waits
  // for the zoom's end, when the canvas is laid and drawn anew, so that the
  // picture, `drawn` and the canvas's bounds always belong to one zoom.
  function draw(relaid) {
    frame = null;
    const ctx = canvas._ctx;
    const bounds = canvas._bounds;
    if (!ctx || !bounds || map._animatingZoom) return;
    if (!palette) palette = paletteOf(map.getContainer(), env.getComputedStyle);
    const placed = [];
    for (const item of vessels) {
      const point = map.latLngToLayerPoint([item.lat, item.lon]).round();
      const half = item.look.size;
      if (point.x < bounds.min.x - half || point.x > bounds.max.x + half) continue;
      if (point.y < bounds.min.y - half || point.y > bounds.max.y + half) continue;
      placed.push({ mmsi: item.mmsi, x: point.x, y: point.y, size: item.look.size, own: item.own, look: item.look, item });
    }
    const next = drawingOrder(placed);
    const unchanged = !relaid && sameDrawing(drawn, next);
    drawn = next;
    if (!unchanged) {
      ctx.setTransform(canvas._scale, 0, 0, canvas._scale, 0, 0);
      ctx.clearRect(0, 0, bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
      ctx.translate(-bounds.min.x, -bounds.min.y);
      drawMarkers(ctx, drawn, palette);
    }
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
    } else {
      tooltip.update();
    }
  }

  function unhover() {
    hovered = null;
    map.getContainer().style.cursor = "";
    if (map.hasLayer(tooltip)) map.closeTooltip(tooltip);
  }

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

  // The vessel under a pointer event on the map, or null.
  function vesselUnder(event) {
    if (event.target.closest && event.target.closest(ABOVE_VESSELS)) return null;
    const point = drawingPoint(event);
    return point ? vesselAt(point) : null;
  }

  const container = map.getContainer();
  const claim = (event) => {
    if (map.dragging && map.dragging.moved()) return; // the end of a drag, not a click
    const item = vesselUnder(event);
    if (!item) return;
    event.stopPropagation();
    if (event.type === "click") onClick(item.mmsi);
  };
  container.addEventListener("click", claim, true);
  container.addEventListener("dblclick", claim, true);
  container.addEventListener("mousemove", (event) => {
    if (map.dragging && map.dragging.moving()) return;
    const item = vesselUnder(event);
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
      map.getContainer().dataset.vessels = String(items.length);
      redrawSoon();
    },
  };
}
