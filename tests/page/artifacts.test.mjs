// The assistant's charts and small maps: each chart kind becomes the
// Chart.js configuration it needs (gaps kept, pie slices named by x, the
// unit on the y axis and in the tooltips), a map artifact becomes points
// and lines latitude first with the box that holds them, and a card is made
// once per artifact id, drawn once it has a size, and kept through the
// chat panel's re-renders; a chart that cannot be drawn leaves a calm text.
import test from "node:test";
import assert from "node:assert/strict";
import { FakeElement, freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { chartConfig, formatValue, yAxisTitle, PALETTE } from "../../dist/js/chart_config.mjs";
import { mapGeometry, drawMapCard, CLOSEST_FIT_ZOOM } from "../../dist/js/map_card.mjs";
import { createArtifactCards } from "../../dist/js/artifact_cards.mjs";
import { createAssistantPanel } from "../../dist/js/assistant_panel.mjs";

freshDocumentEachTest("en");

// A chart artifact as the program writes it.
function chart(overrides = {}) {
  return {
    id: "a1718000000000-1",
    kind: "bar",
    series: [{ data: [1.2, null, 2.5], name: "Hs" }, { data: [3, 4, 5], name: "" }],
    title: "Waves",
    type: "chart",
    unit: "m",
    x: ["Mon", "Tue", "Wed"],
    xLabel: "Day",
    yLabel: "Wave height",
    ...overrides,
  };
}

test("bar, line and area keep the labels, the series names and the gaps", () => {
  const bar = chartConfig(chart());
  assert.equal(bar.type, "bar");
  assert.deepEqual(bar.data.labels, ["Mon", "Tue", "Wed"]);
  assert.deepEqual(bar.data.datasets.map((d) => [d.label, d.data]), [["Hs", [1.2, null, 2.5]], ["", [3, 4, 5]]]);
  assert.equal(bar.data.datasets[0].borderColor, PALETTE[0]);
  assert.equal(bar.data.datasets[1].borderColor, PALETTE[1]);
  assert.equal(bar.options.animation, false);
  assert.deepEqual(bar.options.plugins.title, { display: true, text: "Waves", color: bar.options.plugins.title.color, font: { size: 13 } });
  assert.equal(bar.options.plugins.legend.display, true);
  assert.equal(bar.options.plugins.legend.labels.filter({ text: "" }), false, "an unnamed series has no legend entry");
  assert.deepEqual(bar.options.scales.x.title.text, "Day");

  const line = chartConfig(chart({ kind: "line" }));
  assert.equal(line.type, "line");
  assert.equal(line.data.datasets[0].fill, false);
  assert.equal(line.data.datasets[0].spanGaps, false);
  assert.deepEqual(line.data.datasets[0].data, [1.2, null, 2.5]);

  const area = chartConfig(chart({ kind: "area" }));
  assert.equal(area.type, "line");
  assert.equal(area.data.datasets[0].fill, "origin");
  assert.match(area.data.datasets[0].backgroundColor, /^rgba\(/);
  assert.equal(area.options.scales.y.beginAtZero, true, "a filled area is read against zero");
});

test("an unknown kind is a bar chart; without x the positions are the labels; no names, no legend", () => {
  const config = chartConfig(chart({ kind: "donut", x: [], series: [{ data: [1, 2, 3, 4], name: "" }], title: "" }));
  assert.equal(config.type, "bar");
  assert.deepEqual(config.data.labels, ["1", "2", "3", "4"]);
  assert.equal(config.options.plugins.legend.display, false);
  assert.equal(config.options.plugins.title.display, false);
  // Whatever is not a finite number is a gap.
  assert.deepEqual(chartConfig(chart({ series: [{ data: [1, "2", Infinity, null], name: "s" }], x: [] })).data.datasets[0].data, [1, null, null, null]);
  assert.equal(chartConfig(null).type, "bar");
});

test("scatter points stand at numeric labels, else at the label's position", () => {
  const numeric = chartConfig(chart({ kind: "scatter", x: ["10", "20.5", "30"], series: [{ data: [5, null, 7], name: "catch" }] }));
  assert.equal(numeric.type, "scatter");
  assert.equal(numeric.options.scales.x.type, "linear");
  assert.deepEqual(numeric.data.datasets[0].data, [{ x: 10, y: 5 }, { x: 30, y: 7 }], "a gap is no point");
  assert.equal(numeric.options.scales.x.ticks.callback, undefined);

  const named = chartConfig(chart({ kind: "scatter" }));
  assert.deepEqual(named.data.datasets[0].data, [{ x: 0, y: 1.2 }, { x: 2, y: 2.5 }]);
  const tick = named.options.scales.x.ticks.callback;
  assert.deepEqual([0, 1, 2, 3, 0.5].map(tick), ["Mon", "Tue", "Wed", "", ""]);
});

test("a pie names its slices by x and draws the first series only", () => {
  const pie = chartConfig(chart({ kind: "pie", x: ["Tuna", "Squid", "Mackerel"], series: [{ data: [5, 3, 2], name: "kg" }, { data: [9, 9, 9], name: "other" }] }));
  assert.equal(pie.type, "pie");
  assert.deepEqual(pie.data.labels, ["Tuna", "Squid", "Mackerel"]);
  assert.equal(pie.data.datasets.length, 1);
  assert.deepEqual(pie.data.datasets[0].data, [5, 3, 2]);
  assert.deepEqual(pie.data.datasets[0].backgroundColor, PALETTE.slice(0, 3));
  assert.equal(pie.options.scales, undefined);
  assert.equal(pie.options.plugins.legend.display, true);
  assert.equal(pie.options.plugins.tooltip.callbacks.label({ label: "Tuna", parsed: 5 }), "Tuna: 5 m");
});

test("the unit is on the y axis and in the tooltips", () => {
  const config = chartConfig(chart());
  assert.equal(config.options.scales.y.title.text, "Wave height (m)");
  const label = config.options.plugins.tooltip.callbacks.label;
  assert.equal(label({ dataset: { label: "Hs" }, parsed: { y: 1.2 } }), "Hs: 1.2 m");
  assert.equal(label({ dataset: { label: "" }, parsed: { y: 0.1 + 0.2 } }), "0.3 m");
  assert.equal(yAxisTitle(null, "kn"), "kn");
  assert.equal(yAxisTitle("Wind", ""), "Wind");
  assert.equal(chartConfig(chart({ unit: null, yLabel: null })).options.scales.y.title.display, false);
  assert.equal(formatValue(12, null), "12");
});

// A map artifact as the program writes it: lines are [longitude, latitude].
const mapArtifact = {
  id: "a1718000000000-2",
  lines: [
    { coords: [[106.5, 10.2, 5], [107, 10.5], [200, 10]], label: "Route" },
    { coords: [[106, 10], [300, 95]], label: null },
  ],
  points: [
    { kind: "own", label: "Us", lat: 10.8, lon: 106.7 },
    { kind: "Vessel", label: null, lat: 9.5, lon: 107.2 },
    { kind: "spot", label: "  Reef  ", lat: 91, lon: 106 },
  ],
  title: "Near Vung Tau",
  type: "map",
};

test("a map's points and lines come latitude first, inside the box that holds them", () => {
  const geometry = mapGeometry(mapArtifact);
  assert.deepEqual(geometry.points, [
    { latLng: [10.8, 106.7], kind: "own", label: "Us" },
    { latLng: [9.5, 107.2], kind: "point", label: null },
  ]);
  assert.deepEqual(geometry.lines, [{ latLngs: [[10.2, 106.5], [10.5, 107]], label: "Route" }], "a line left with one pair is dropped");
  assert.deepEqual(geometry.bounds, [[9.5, 106.5], [10.8, 107.2]]);
  assert.deepEqual(mapGeometry({ points: [{ kind: "spot", label: "x", lat: 1, lon: 2 }] }).bounds, [[1, 2], [1, 2]]);
  assert.deepEqual(mapGeometry({ type: "map" }), { points: [], lines: [], bounds: null });
});

// A Leaflet with only what a map card uses, recording what it was asked.
function recordingLeaflet() {
  const drawn = [];
  const layer = (kind, at, options) => {
    const item = { kind, at, options, tooltip: null };
    item.addTo = () => { drawn.push(item); return item; };
    item.bindTooltip = (content, tooltipOptions) => { item.tooltip = content; item.tooltipOptions = tooltipOptions; return item; };
    return item;
  };
  // The zoom buttons as Leaflet makes them, with its English names.
  const zoomButtons = {};
  for (const [className, english] of [["zoom-in", "Zoom in"], ["zoom-out", "Zoom out"]]) {
    const button = new FakeElement("a");
    button.title = english;
    button.setAttribute("aria-label", english);
    zoomButtons[".leaflet-control-" + className] = button;
  }
  const map = {
    fitted: null, on() {}, whenReady() {}, getZoom: () => 8, hasLayer: () => false, getContainer: () => ({ dataset: {} }),
    zoomControl: { getContainer: () => ({ querySelector: (selector) => zoomButtons[selector] || null }) },
    zoomButtons,
  };
  map.fitBounds = (bounds, options) => { map.fitted = { bounds, options }; };
  const L = {
    map: (container, options) => Object.assign(map, { container, options }),
    polyline: (at, options) => layer("line", at, options),
    circleMarker: (at, options) => layer("point", at, options),
    Canvas: { extend: () => function Canvas() {} },
    polygon: (at, options) => layer("land", at, options),
  };
  return { L, map, drawn };
}

test("a map card draws lines and points by kind, labels as text, fitted to the box", () => {
  const { L, map, drawn } = recordingLeaflet();
  const container = new FakeElement("div");
  drawMapCard(container, mapArtifact, { L, land: { level: () => new Promise(() => {}) }, onError: assert.fail });
  assert.equal(map.container, container);
  assert.equal(map.options.scrollWheelZoom, false);
  assert.deepEqual(drawn.map((d) => [d.kind, d.options.className]), [
    ["line", "artifact-line"],
    ["point", "artifact-point artifact-point-own"],
    ["point", "artifact-point artifact-point-point"],
  ]);
  assert.equal(drawn[0].tooltip.textContent, "Route");
  assert.ok(drawn[1].tooltip instanceof FakeElement, "a label is never handed to Leaflet as markup");
  assert.equal(drawn[2].tooltip, null);
  assert.deepEqual(map.fitted.bounds, [[9.5, 106.5], [10.8, 107.2]]);
  assert.equal(map.fitted.options.maxZoom, CLOSEST_FIT_ZOOM);
});

test("a map card's zoom buttons are named in the page's language", () => {
  setLanguage("zh-CN");
  const { L, map } = recordingLeaflet();
  drawMapCard(new FakeElement("div"), mapArtifact, { L, land: { level: () => new Promise(() => {}) }, onError: assert.fail });
  const named = (selector) => [map.zoomButtons[selector].title, map.zoomButtons[selector].attributes["aria-label"]];
  assert.deepEqual(named(".leaflet-control-zoom-in"), ["放大", "放大"]);
  assert.deepEqual(named(".leaflet-control-zoom-out"), ["缩小", "缩小"]);
});

// ResizeObserver stand-in: the test says when an observed element got its size.
function sizeWatch() {
  const watched = [];
  class ResizeObserver {
    constructor(callback) {
      this.callback = callback;
    }
    observe(node) {
      watched.push({ node, observer: this });
    }
    disconnect() {
      this.gone = true;
    }
  }
  const show = (node) => {
    node.isConnected = true;
    node.clientWidth = 300;
    node.clientHeight = 220;
    for (const w of watched) if (w.node === node && !w.observer.gone) w.observer.callback([]);
  };
  return { ResizeObserver, show, watched };
}

function recordingChart() {
  const made = [];
  class Chart {
    constructor(canvas, config) {
      made.push({ canvas, config });
    }
    destroy() {}
  }
  return { Chart, made };
}

test("a card is made once per artifact id and drawn once it has a size", () => {
  const { Chart, made } = recordingChart();
  const watch = sizeWatch();
  const cards = createArtifactCards({ Chart, ResizeObserver: watch.ResizeObserver });
  const first = cards.node(chart());
  assert.equal(cards.node(chart()), first, "the same id gives the same element");
  assert.notEqual(cards.node(chart({ id: "a1718000000000-9" })), first);
  assert.equal(cards.node({ id: "p1", type: "proposal" }), null);
  assert.equal(cards.node(null), null);

  assert.equal(made.length, 0, "nothing is drawn before the card has a size");
  assert.equal(first.dataset.drawn, "waiting");
  const body = first.children[0];
  watch.show(body);
  watch.show(body);
  assert.equal(made.length, 1, "drawn once");
  assert.equal(made[0].canvas, body.children[0]);
  assert.equal(made[0].config.type, "bar");
  assert.equal(first.dataset.drawn, "chart");
});

test("a chart or map that cannot be drawn leaves a calm text in its card", () => {
  const watch = sizeWatch();
  const errors = [];
  class BrokenChart {
    constructor() {
      throw new Error("no 2d context");
    }
  }
  const cards = createArtifactCards({ Chart: BrokenChart, ResizeObserver: watch.ResizeObserver, onError: (e) => errors.push(e.message) });
  const card = cards.node(chart());
  watch.show(card.children[0]);
  assert.equal(card.dataset.drawn, "failed");
  assert.equal(card.textContent, "Waves — This chart could not be drawn.");
  assert.deepEqual(errors, ["no 2d context"]);

  const noLeaflet = createArtifactCards({ ResizeObserver: watch.ResizeObserver, onError: () => {} });
  const map = noLeaflet.node(mapArtifact);
  assert.equal(map.children[0].textContent, "Near Vung Tau");
  watch.show(map.children[1]);
  assert.equal(map.dataset.drawn, "failed");
  assert.match(map.textContent, /This map could not be drawn\./);
});

test("the chat panel shows the card of an artifact and keeps it through re-renders", async () => {
  const { Chart, made } = recordingChart();
  const watch = sizeWatch();
  const artifactCards = createArtifactCards({ Chart, ResizeObserver: watch.ResizeObserver });
  let handler = null;
  let finish;
  const stored = { id: "a1", role: "assistant", text: "", parts: [{ type: "artifact", artifact: chart() }, { type: "artifact", artifact: { id: "t1", type: "table", title: "Go north" } }] };
  const invoke = async (command) => {
    if (command === "assistant_chat") return new Promise((resolve) => { finish = () => resolve({ conversationId: "c1", message: stored }); });
    return [];
  };
  const ids = ["r1", "u1", "a1"];
  const panel = createAssistantPanel(invoke, {
    listen: async (_, fn) => { handler = fn; },
    mapContext: () => ({}),
    language: () => "en",
    makeId: () => ids.shift() || "x",
    artifactCards,
  });
  await panel.listening;
  const asking = panel.ask("Waves this week?");
  const send = (payload) => handler({ payload });
  send({ kind: "conversation", request_id: "r1", conversation_id: "c1", title: "Waves" });
  send({ kind: "artifact", request_id: "r1", artifact: chart() });
  const cardIn = () => globalThis.document.getElementById("assistant-messages").children.at(-1).children[1];
  const card = cardIn();
  assert.match(card.className, /artifact-chart/);
  watch.show(card.children[0]);
  send({ kind: "text_delta", request_id: "r1", text: "Calm." });
  assert.equal(cardIn(), card, "a later event re-renders around the same card");
  finish();
  await asking;
  const answer = globalThis.document.getElementById("assistant-messages").children.at(-1);
  assert.equal(answer.children[1], card, "the stored answer reuses the card of the same id");
  assert.equal(answer.children[2].textContent, "Go north", "other artifacts keep their title");
  assert.equal(made.length, 1);
});
