// The live part of the page as main.mjs wires it, on the stand-ins: the
// feed polls ais_live over a bridge that answers, as parsed JSON, whatever
// the test says the program holds now, and each answer takes the page's
// own way through the live picture to the vessels panel, the header's chip
// and the map, whose vessels are drawn on the fake map's canvases
// (fake_leaflet.mjs). The clocks and the track store are the vessel
// stage's (vessel_stage.mjs).
//
// What the skipper would see is read back from the screen's stand-ins, not
// from the page's state: the vessels on the map's canvas (where, which way,
// in which colours), the own vessel's marker, what a click or the pointer
// finds at a place, the list's rows, the own vessel's line, the chosen
// vessel's card and the chip.
import { FakeElement } from "./fake_dom.mjs";
import { mapViewLeaflet } from "./fake_leaflet.mjs";
import { answer, settle, vesselStage } from "./vessel_stage.mjs";
import { createLiveFeed } from "../../dist/js/live.mjs";
import { createLivePicture } from "../../dist/js/live_picture.mjs";
import { createMapView } from "../../dist/js/map_view.mjs";
import { createVesselsPanel } from "../../dist/js/vessels_panel.mjs";

// The way an arrow's bow points, in degrees clockwise from north, from its
// four corners on the screen (y down): the bow and the notch lie on its
// axis, each as far from one rear corner as from the other, and the bow is
// the farther from them.
function bearingOf(corners) {
  const apart = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
  const onAxis = (i) => Math.abs(apart(corners[i], corners[(i + 1) % 4]) - apart(corners[i], corners[(i + 3) % 4])) < 0.01;
  const [a, b, c, d] = corners;
  const [ends, rear] = onAxis(0) && onAxis(2) ? [[a, c], [b, d]] : [[b, d], [a, c]];
  const middle = [(rear[0][0] + rear[1][0]) / 2, (rear[0][1] + rear[1][1]) / 2];
  const [bow, notch] = apart(ends[0], middle) > apart(ends[1], middle) ? ends : [ends[1], ends[0]];
  const degrees = (Math.atan2(bow[0] - notch[0], notch[1] - bow[1]) * 180) / Math.PI;
  return Math.round((degrees + 360) % 360);
}

// A path drawn on a canvas as a marker: its box (the dot's, or the arrow's
// corners'), the way it points (null for a dot), its colours by the
// palette's names.
function markerOf(path, names) {
  const [x, y] = path.centre || [0, 0];
  const corners = path.centre ? [[x - path.radius, y - path.radius], [x + path.radius, y + path.radius]] : path.points;
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  return {
    box: { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) },
    bearing: path.centre ? null : bearingOf(path.points),
    fill: names.get(path.fill) || path.fill,
    ringed: path.stroke === "#ffffff" && path.lineWidth === 3,
  };
}

const holds = (box, x, y) => box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;

export function livePage({ zoom = 9, centre = [12, 109] } = {}) {
  const s = vesselStage();
  const { stage, L } = mapViewLeaflet({ zoom, centre });
  const names = new Map(Object.entries(stage.palette).map(([name, colour]) => [colour, name]));
  let held = { at: null, own: null, targets: [] }; // what the program answers now
  const invoke = async (command, args) => (command === "ais_live" ? JSON.parse(JSON.stringify(held)) : s.invoke(command, args));

  const mapView = createMapView(new FakeElement("div"), {
    L, land: { level: () => new Promise(() => {}) }, onVesselClick: (mmsi) => picture.select(mmsi), onMapClick() {},
    onError: (error) => { throw error; },
  });
  const vessels = createVesselsPanel({ onSelect: (mmsi) => picture.select(mmsi) });
  const picture = createLivePicture(invoke, { mapView, vessels, showPanel() {}, clocks: s.clocks });
  const feed = createLiveFeed(invoke, { show: picture.show, unavailable: picture.unavailable });

  const byId = (id) => globalThis.document.getElementById(id);
  const canvas = stage.map.panes.vessels.children[0];
  const ownMarker = () => [...stage.map.layers].find((layer) => layer.options && layer.options.pane === "own-vessel");
  const at = (lat, lon) => stage.map.latLngToLayerPoint([lat, lon]).round();
  const screen = (lat, lon) => stage.screenPoint(lat, lon);
  const drawn = () => canvas.getContext().shown().map((path) => markerOf(path, names));

  return {
    stage,
    pass: s.pass,
    stepClock: s.stepClock,
    wallMs: s.wallMs,
    // Two seconds on, the page's next poll while the program holds these
    // reports (and the own vessel's, or null), and the frame the map then
    // draws in.
    async nextPoll(targets, own = null) {
      s.pass(2000);
      held = answer(targets, own, s.wallMs());
      await feed.poll();
      await settle();
      stage.runFrames();
    },
    // The markers the vessels' canvas shows now (the own vessel has a
    // canvas of its own), and those of them that lie on a place.
    drawn,
    drawnAt(lat, lon) {
      const { x, y } = at(lat, lon);
      return drawn().filter((marker) => holds(marker.box, x, y));
    },
    // The own vessel's marker on the map: where it stands and what its
    // canvas shows, or null.
    own() {
      const marker = ownMarker();
      if (!marker) return null;
      const drawing = marker.options.icon.options.html.getContext().shown();
      return { lat: marker.getLatLng().lat, lon: marker.getLatLng().lng, drawn: drawing.map((path) => markerOf(path, names)) };
    },
    // A click on the map at a place, and the frame drawn after it; true
    // when it went on to the map (no vessel took it).
    click(lat, lon) {
      const reached = stage.pointer("click", screen(lat, lon).x, screen(lat, lon).y);
      stage.runFrames();
      return reached;
    },
    // The pointer at a place: the vessel tooltip's text, or null.
    hover(lat, lon) {
      stage.pointer("mousemove", screen(lat, lon).x, screen(lat, lon).y);
      const tooltip = [...stage.map.layers].find((layer) => layer.content);
      return tooltip ? tooltip.content.textContent : null;
    },
    // The list's rows as their cells' texts.
    rows: () => byId("live-rows").children.map((tr) => tr.children.map((td) => td.textContent)),
    // The own vessel's line above the list: its text, and the texts of its
    // parts marked old.
    ownLine() {
      const box = byId("own-vessel");
      const stale = [];
      const visit = (node) => {
        if (/\bstale\b/.test(node.className)) stale.push(node.textContent);
        node.children.forEach(visit);
      };
      visit(box);
      return { text: box.textContent, stale };
    },
    // The line above the list's rows.
    count: () => byId("live-count").textContent,
    // The chosen vessel's card: its name and facts (term → [value, class]),
    // or null while it is closed.
    card() {
      const card = byId("selected-vessel");
      if (card.hidden || !card.children.length) return null;
      const list = card.children[1].children;
      const facts = {};
      for (let i = 0; i < list.length; i += 2) facts[list[i].textContent] = [list[i + 1].textContent, list[i + 1].className];
      return { name: card.children[0].children[0].textContent, facts };
    },
    // The card's close button pressed, and the frame drawn after it.
    closeCard() {
      byId("selected-vessel").children[0].children.at(-1).click();
      stage.runFrames();
    },
    chip: () => [byId("live-chip").textContent, byId("live-chip").className],
  };
}
