// A Leaflet for the whole map view (map_view.mjs) on the fake map
// (fake_map.mjs): the controls, groups and shapes the view asks for over
// the vessels' layer's stand-ins. Its groups hold their layers, in the
// order drawn, until cleared, and its shapes hold their points as Leaflet
// does: twice, as LatLng objects and, projected, as pixel points, both
// made anew whenever the points are set. So a test sees what the map
// shows and which shape was set again, and the page-memory bench sees what
// a drawing holds.
import { FakeElement } from "./fake_dom.mjs";
import { fakeStage } from "./fake_map.mjs";

class LayerGroup {
  constructor() {
    this.layers = new Set();
  }
  addTo() {
    return this;
  }
  addLayer(layer) {
    layer.group = this;
    this.layers.add(layer);
    return this;
  }
  removeLayer(layer) {
    this.layers.delete(layer);
    return this;
  }
  clearLayers() {
    this.layers.clear();
    return this;
  }
}

// `kind`: "polyline", "polygon" or "circleMarker".
class Shape {
  constructor(map, kind, latlngs, options) {
    this.map = map;
    this.kind = kind;
    this.options = options;
    this.group = null;
    this.sets = 0; // how often the points were set after the shape was made
    this.place(Array.isArray(latlngs[0]) || latlngs.length === 0 ? latlngs : [latlngs]);
  }
  place(latlngs) {
    this._latlngs = latlngs.map(([lat, lng]) => ({ lat, lng }));
    this._rings = [this._latlngs.map((ll) => this.map.latLngToLayerPoint(ll))];
  }
  setLatLngs(latlngs) {
    this.sets += 1;
    this.place(latlngs);
    return this;
  }
  setLatLng(latlng) {
    return this.setLatLngs([latlng]);
  }
  // The points as [lat, lon].
  points() {
    return this._latlngs.map((ll) => [ll.lat, ll.lng]);
  }
  addTo(group) {
    if (group instanceof LayerGroup) group.addLayer(this);
    return this;
  }
  bringToFront() {
    if (this.group && this.group.layers.delete(this)) this.group.layers.add(this);
    return this;
  }
  bindTooltip() {
    return this;
  }
}

// `{ stage, L, groups }`: the fake map, the Leaflet to hand map_view, and
// every group the view made, in order. The window's document must be
// installed (fake_dom.mjs): the vessels' canvases are made in it.
export function mapViewLeaflet({ zoom = 9, centre = [12, 109] } = {}) {
  const stage = fakeStage({ zoom, centre });
  const groups = [];
  const shape = (kind) => (latlngs, options) => new Shape(stage.map, kind, latlngs, options);
  const L = {
    ...stage.L,
    map() {
      const map = stage.map;
      map.attributionControl = { setPrefix() {}, addAttribution() {} };
      map.zoomControl = null;
      map.whenReady = () => {}; // the land is never read here
      map.setView = () => map;
      map.distance = () => 1000;
      map.containerPointToLatLng = () => ({ lat: 12, lng: 109 });
      map.latLngToContainerPoint = () => ({ x: 400, y: 300 });
      map.panBy = () => map;
      return map;
    },
    Control: { extend: (props) => class { constructor() { Object.assign(this, props); } addTo() { this.onAdd(); return this; } } },
    DomUtil: { ...stage.L.DomUtil, create: (tag) => new FakeElement(tag) },
    DomEvent: { on() {}, stopPropagation() {} },
    Canvas: { extend: () => class { constructor(options) { this.options = options; } } },
    polygon: shape("polygon"),
    polyline: shape("polyline"),
    circleMarker: shape("circleMarker"),
    layerGroup() {
      const group = new LayerGroup();
      groups.push(group);
      return group;
    },
  };
  // The vessels' layer takes the window's document and frames (map_view
  // gives it no env of its own): canvases and frames come from the fake map.
  globalThis.getComputedStyle = stage.env.getComputedStyle;
  globalThis.requestAnimationFrame = stage.env.requestAnimationFrame;
  globalThis.devicePixelRatio = 1;
  const makeElement = globalThis.document.createElement;
  globalThis.document.createElement = (tag) => (tag === "canvas" ? stage.env.document.createElement(tag) : makeElement(tag));
  return { stage, L, groups };
}
