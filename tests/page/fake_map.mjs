// A stand-in for the part of Leaflet, of its map and of the browser that
// the vessels' layer (vessel_layer.mjs) uses: a map 800 by 600 pixels at the
// top left of the screen whose layer pixels are plain degrees times 2^zoom,
// a renderer base that lays its canvas over the view with its margin,
// canvases whose 2D context records what is drawn (and that are blank again
// whenever their size is set, as a browser's are), tooltips, markers, and a
// frame scheduler whose frames run only when a test says so.
//
// Pointer events are dispatched on the map's element as the browser does:
// the layer's listeners (it listens in the capture phase) first; an event
// they do not stop reaches "Leaflet", which for a click fires the map's
// "preclick" and "click", as the real map does.
//
// A zoom is animated as Leaflet animates it: at its start the map's view is
// the new one already, while the canvases still show the old drawing,
// scaled about the view's centre; at its end the renderer is laid anew.

export const SIZE = { x: 800, y: 600 };

export class Point {
  constructor(x, y) {
    this.x = x;
    this.y = y;
  }
  round() {
    return new Point(Math.round(this.x), Math.round(this.y));
  }
  add(p) {
    return new Point(this.x + p.x, this.y + p.y);
  }
  subtract(p) {
    return new Point(this.x - p.x, this.y - p.y);
  }
}

const point = (p) => (Array.isArray(p) ? new Point(p[0], p[1]) : new Point(p.x, p.y));
const latLng = (p) => (Array.isArray(p) ? { lat: p[0], lng: p[1] } : { lat: p.lat, lng: p.lng ?? p.lon });

class Bounds {
  constructor(min, max) {
    this.min = min;
    this.max = max;
  }
  getSize() {
    return this.max.subtract(this.min);
  }
}

// Listeners by type, fired with the event's type and target added.
class Evented {
  constructor() {
    this._events = {};
  }
  on(types, fn) {
    for (const type of types.split(" ")) (this._events[type] = this._events[type] || []).push(fn);
    return this;
  }
  fire(type, data = {}) {
    for (const fn of [...(this._events[type] || [])]) fn.call(this, { ...data, type, target: this });
    return this;
  }
}

// A 2D context's drawing state as a fresh context, or one whose canvas was
// sized again, has it.
const DEFAULT_STYLE = { fillStyle: "#000000", strokeStyle: "#000000", lineWidth: 1, lineJoin: "miter", miterLimit: 10 };

// What a 2D context is asked to do, in order: [name, ...arguments], a fill
// with the fill style it used, a stroke with its stroke style and width,
// and ["reset"] where its canvas was sized and so cleared.
export class RecordingContext {
  constructor() {
    this.calls = [];
    Object.assign(this, DEFAULT_STYLE);
    for (const name of ["setTransform", "clearRect", "translate", "beginPath", "arc", "moveTo", "lineTo", "closePath"]) {
      this[name] = (...args) => this.calls.push([name, ...args]);
    }
  }
  fill() {
    this.calls.push(["fill", this.fillStyle]);
  }
  stroke() {
    this.calls.push(["stroke", this.strokeStyle, this.lineWidth]);
  }
  reset() {
    this.calls.push(["reset"]);
    Object.assign(this, DEFAULT_STYLE);
  }
  // What the canvas shows: the paths drawn since it was last cleared or
  // sized, each { centre, radius } (an arc) or { points } (its corners),
  // with its fill and stroke, in the coordinates drawn with.
  shown() {
    const names = this.calls.map((c) => c[0]);
    const from = Math.max(names.lastIndexOf("clearRect"), names.lastIndexOf("reset")) + 1;
    const paths = [];
    let path = null;
    for (const [name, ...args] of this.calls.slice(from)) {
      if (name === "beginPath") paths.push((path = { points: [] }));
      else if (name === "arc") Object.assign(path, { centre: [args[0], args[1]], radius: args[2] });
      else if (name === "moveTo" || name === "lineTo") path.points.push([args[0], args[1]]);
      else if (name === "fill") path.fill = args[0];
      else if (name === "stroke") Object.assign(path, { stroke: args[0], lineWidth: args[1] });
    }
    return paths;
  }
  // The centres of the dots the canvas shows.
  dots() {
    return this.shown().filter((path) => path.centre).map((path) => path.centre);
  }
}

class FakeElement {
  constructor(tag, box) {
    this.tagName = tag.toUpperCase();
    this.style = {};
    this.dataset = {};
    this.listeners = {};
    this.children = [];
    this.parent = null;
    this.classes = [];
    this._box = box;
  }
  appendChild(child) {
    child.parent = this;
    this.children.push(child);
    return child;
  }
  remove() {
    if (this.parent) this.parent.children = this.parent.children.filter((c) => c !== this);
    this.parent = null;
  }
  // The element itself or an ancestor with one of the selector's classes.
  closest(selector) {
    const wanted = selector.split(",").map((s) => s.trim().replace(/^\./, ""));
    for (let node = this; node; node = node.parent) {
      if (node.classes.some((c) => wanted.includes(c))) return node;
    }
    return null;
  }
  getContext() {
    if (!this.context) this.context = new RecordingContext();
    return this.context;
  }
  // A canvas sized again, even to the size it had, is blank.
  get width() {
    return this._width ?? 300;
  }
  set width(value) {
    this._width = value;
    if (this.context) this.context.reset();
  }
  get height() {
    return this._height ?? 150;
  }
  set height(value) {
    this._height = value;
    if (this.context) this.context.reset();
  }
  getBoundingClientRect() {
    return this._box ? this._box(this) : { left: 0, top: 0, width: 0, height: 0 };
  }
  addEventListener(type, fn) {
    (this.listeners[type] = this.listeners[type] || []).push(fn);
  }
}

// A map with its Leaflet and the browser around it: `env` is what the layer
// is given as its window. `pointer(type, clientX, clientY, target)` sends a
// pointer event and says whether it reached Leaflet.
export function fakeStage({ zoom = 9, centre = [12, 109] } = {}) {
  const frames = [];
  const palette = { "--own": "#6fd3a0", "--target": "#f2c26b", "--target-b": "#8fb8ff" };
  const map = new Evented();
  const container = new FakeElement("div");
  container.classes.push("leaflet-container");
  map.panes = {};
  map.layers = new Set();
  map._animatingZoom = false;
  map.dragging = { dragMoved: false, dragMoving: false, moved() { return this.dragMoved; }, moving() { return this.dragMoving; } };
  let size = new Point(SIZE.x, SIZE.y);
  let view = { zoom, centre: null }; // centre in layer pixels of the zoom
  let animation = null; // during a zoom: { scale, centre } of the old view, in its layer pixels

  const project = (ll, z) => new Point((ll.lng + 180) * 2 ** z, (90 - ll.lat) * 2 ** z);
  view.centre = project(latLng(centre), zoom);
  const topLeft = () => view.centre.subtract(new Point(size.x / 2, size.y / 2));

  map.getContainer = () => container;
  map.getSize = () => new Point(size.x, size.y);
  map.getZoom = () => view.zoom;
  map.getPane = (name) => map.panes[name];
  map.latLngToLayerPoint = (ll) => project(latLng(ll), view.zoom);
  map.layerPointToLatLng = (p) => ({ lat: 90 - p.y / 2 ** view.zoom, lng: p.x / 2 ** view.zoom - 180 });
  map.containerPointToLayerPoint = (p) => point(p).add(topLeft());
  map.mouseEventToContainerPoint = (e) => new Point(e.clientX, e.clientY);
  map.hasLayer = (layer) => map.layers.has(layer);
  map.openTooltip = (tooltip) => {
    map.layers.add(tooltip);
    map.fire("tooltipopen", { tooltip });
    return map;
  };
  map.closeTooltip = (tooltip) => {
    if (map.layers.delete(tooltip)) map.fire("tooltipclose", { tooltip });
    return map;
  };

  // Where a layer point of the drawing shown now lies on the screen.
  const toScreen = (p) => {
    const { scale, centre: c } = animation || { scale: 1, centre: view.centre };
    return new Point(size.x / 2 + (p.x - c.x) * scale, size.y / 2 + (p.y - c.y) * scale);
  };
  // A canvas laid at its `_leaflet_pos` (layer pixels), scaled during a zoom.
  const canvasBox = (canvas) => {
    const at = canvas._leaflet_pos || new Point(0, 0);
    const scale = animation ? animation.scale : 1;
    const corner = toScreen(at);
    return { left: corner.x, top: corner.y, width: parseFloat(canvas.style.width || "0") * scale, height: parseFloat(canvas.style.height || "0") * scale };
  };

  const createPane = (name) => {
    const pane = new FakeElement("div");
    pane.classes.push("leaflet-pane", "leaflet-" + name + "-pane");
    container.appendChild(pane);
    map.panes[name] = pane;
    return pane;
  };
  for (const name of ["overlayPane", "markerPane", "tooltipPane", "popupPane"]) createPane(name.replace("Pane", ""));
  const controls = container.appendChild(new FakeElement("div"));
  controls.classes.push("leaflet-control-container");
  map.createPane = createPane;

  const Renderer = class {
    constructor(options) {
      this.options = options;
    }
    addTo(m) {
      this._map = m;
      this._initContainer();
      map.panes[this.options.pane].appendChild(this._container);
      m.on("zoomend moveend", () => this._update());
      this._update();
      return this;
    }
    // The view and its margin, in layer pixels.
    _update() {
      const pad = new Point(size.x * this.options.padding, size.y * this.options.padding);
      const min = topLeft().subtract(pad).round();
      this._bounds = new Bounds(min, min.add(size).add(pad).add(pad).round());
    }
  };
  Renderer.extend = (props) => {
    const Extended = class extends Renderer {};
    Object.assign(Extended.prototype, props);
    return Extended;
  };

  class Tooltip {
    constructor(options = {}) {
      this.options = options;
      this.element = new FakeElement("div");
      this.element.classes.push("leaflet-tooltip");
    }
    setLatLng(ll) {
      this.latlng = latLng(ll);
      return this;
    }
    setContent(content) {
      this.content = content;
      return this;
    }
    update() {}
    getElement() {
      return this.element;
    }
  }

  class Marker {
    constructor(ll, options) {
      this.latlng = latLng(ll);
      this.options = options;
    }
    addTo(m) {
      map.layers.add(this);
      map.panes[this.options.pane].appendChild(this.options.icon.options.html);
      return this;
    }
    remove() {
      map.layers.delete(this);
      this.options.icon.options.html.remove();
      return this;
    }
    setLatLng(ll) {
      this.latlng = latLng(ll);
      this.moves = (this.moves || 0) + 1;
      return this;
    }
    getLatLng() {
      return this.latlng;
    }
    setIcon(icon) {
      this.options.icon = icon;
      return this;
    }
  }

  const L = {
    Renderer,
    DomUtil: { setPosition: (element, p) => (element._leaflet_pos = p) },
    tooltip: (options) => new Tooltip(options),
    marker: (ll, options) => new Marker(ll, options),
    divIcon: (options) => ({ options }),
  };

  const env = {
    document: { createElement: (tag) => new FakeElement(tag, tag === "canvas" ? canvasBox : null) },
    devicePixelRatio: 1,
    requestAnimationFrame: (fn) => frames.push(fn),
    getComputedStyle: () => ({ getPropertyValue: (name) => palette[name] || "" }),
  };

  return {
    map,
    L,
    env,
    palette,
    // An element of one of the map's parts, for an event's target.
    element(part) {
      const element = new FakeElement("div");
      (part === "controls" ? controls : map.panes[part]).appendChild(element);
      return element;
    },
    // Runs the frames asked for so far.
    runFrames() {
      for (const fn of frames.splice(0)) fn(0);
    },
    pendingFrames: () => frames.length,
    // Where a place is on the screen, as the map's view has it now.
    screenPoint(lat, lon) {
      return map.latLngToLayerPoint([lat, lon]).subtract(topLeft());
    },
    // Where a layer point of the canvas's drawing is shown on the screen.
    drawnAt: toScreen,
    pointer(type, clientX, clientY, target = map.panes.overlay) {
      let stopped = false;
      const event = { type, clientX, clientY, target, stopPropagation: () => (stopped = true) };
      for (const fn of container.listeners[type] || []) fn(event);
      if (stopped) return false;
      if (type === "click") {
        const containerPoint = new Point(clientX, clientY);
        const layerPoint = map.containerPointToLayerPoint(containerPoint);
        const data = { originalEvent: event, containerPoint, layerPoint, latlng: map.layerPointToLatLng(layerPoint) };
        map.fire("preclick", data).fire("click", data);
      }
      return true;
    },
    // A zoom by `steps` about the view's centre, under way until `endZoom`.
    startZoom(steps) {
      const oldCentre = view.centre;
      map._animatingZoom = true;
      map.fire("zoomstart");
      animation = { scale: 2 ** steps, centre: oldCentre };
      view = { zoom: view.zoom + steps, centre: new Point(oldCentre.x * 2 ** steps, oldCentre.y * 2 ** steps) };
      map.fire("zoomanim");
    },
    endZoom() {
      animation = null;
      map._animatingZoom = false;
      map.fire("zoomend").fire("moveend");
    },
    // A drag of the view by (dx, dy) screen pixels.
    pan(dx, dy) {
      view = { ...view, centre: view.centre.add(new Point(-dx, -dy)) };
      map.fire("move");
    },
    // The window sized anew: the map keeps its centre, as Leaflet's
    // invalidateSize does, and fires what it fires.
    resize(x, y) {
      const oldSize = size;
      size = new Point(x, y);
      map.fire("move").fire("moveend").fire("resize", { oldSize, newSize: size });
    },
  };
}
