// What the page keeps from one poll to the next. In the window, an object
// the page makes in one poll and drops in the next is found still held by
// the script engine's young collection, which runs about once a poll, and
// moved to its old generation, where only the rare full collections free
// it: the web process then grows by whatever a poll leaves held. This runs
// the page's poll path in Node on the test stand-ins (tests/page: the fake
// DOM, the fake Leaflet map), with the page's own modules from the live
// feed on (live.mjs → live_picture → freshness, vessels panel, map view,
// vessel layer, the chosen vessel's card and track, the header's chip, the
// links panel), feeds it ais_live answers of N vessels and the links'
// status as the program gives them, and lists the objects held after poll
// k + 1 that were not there after poll k: V8 heap snapshots keep an
// object's id from one to the next. Each is grouped by the way to it from
// the nearest object that was there before (and what holds that one):
// "holder.property → ... → what is new".
//
// Run from the repository's top:
//   node --expose-gc bench/page_memory/poll_retention.mjs [busy|silent] [vessels=800] [polls=30]
// busy: every vessel moves and reports at every answer; silent: the feed
// stopped, every answer the same vessels (only the answer's time moves on).
// A vessel is chosen at the third poll, its card open and its track drawn:
// the store holds one sample a minute for the last 25 hours, so its
// 24-hour window holds 1,440. Busy, it moves at every answer, and a sample
// the store adds is read at the next catch-up, every 30 s: 30 polls
// compare a move of its live end alone, 32 polls a sample joining the
// line (read at poll 33).
//
// What the fake DOM holds (texts, class names) lies outside the script
// engine's heap in the window: it is listed apart, as "DOM" (with what the
// fake canvas records of each drawing); an element made anew is the
// page's. Heap numbers are V8's
// boxes for doubles, which the window's engine does not make: listed apart
// too.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import inspector from "node:inspector";
import { installDocument, FakeElement } from "../../tests/page/fake_dom.mjs";
import { mapViewLeaflet } from "../../tests/page/fake_leaflet.mjs";

const [mode = "busy", vesselsArg = "800", pollsArg = "30"] = process.argv.slice(2);
const VESSELS = Number(vesselsArg);
const POLLS = Number(pollsArg);
if (typeof globalThis.gc !== "function") {
  console.error("run with node --expose-gc");
  process.exit(2);
}

installDocument();
const { setLanguage } = await import("../../dist/js/i18n.mjs");
setLanguage("vi");
const { createLiveFeed } = await import("../../dist/js/live.mjs");
const { createLivePicture } = await import("../../dist/js/live_picture.mjs");
const { createMapView } = await import("../../dist/js/map_view.mjs");
const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");

// ---- a Leaflet for map_view on the fake map ---------------------------------

// Its shapes hold their points as Leaflet's do, so a track drawn anew shows.
const { stage, L } = mapViewLeaflet({ zoom: 9, centre: [12, 109] });

// ---- the program ----------------------------------------------------------

const START = Date.parse("2025-03-01T10:00:00.000Z");
const time = { wall: START, monotonic: 5000 };
const clocks = { wallMs: () => time.wall, monotonicMs: () => time.monotonic };
const iso = (ms) => new Date(ms).toISOString();
const OWN = 574110001;
let poll = 0;
// The feed stops after the first poll in the silent case.
const reportPoll = () => (mode === "silent" ? 0 : poll);

// An answer as the bridge gives it: parsed from the program's JSON.
function liveAnswer() {
  const k = reportPoll();
  const at = time.wall;
  const reportAt = START + 2000 * k;
  const targets = [];
  for (let i = 0; i < VESSELS; i++) {
    targets.push({
      mmsi: 574000000 + i, name: i % 7 ? "KH " + (90000 + i) + " TS" : null, isOwn: false,
      shipClass: i % 3 ? "class_a" : "class_b",
      lat: 11.5 + (i % 40) * 0.025 + k * 1e-4, lon: 108.6 + Math.floor(i / 40) * 0.03 + k * 1e-4,
      cog: (i * 7 + k) % 360, sog: (i % 12) + 0.5, heading: i % 5 ? (i * 7 + k) % 360 : 511,
      navStatus: i % 4 ? "under_way_engine" : null, positionAt: iso(reportAt - (i % 30) * 1000),
    });
  }
  const own = {
    mmsi: OWN, name: "THANH DAT 88", isOwn: true, shipClass: "class_a", lat: 12 + k * 1e-4, lon: 109, cog: 45,
    sog: 6.5, heading: 44, navStatus: null, positionAt: iso(reportAt),
  };
  return JSON.parse(JSON.stringify({ at: iso(at), own, targets }));
}

function linksAnswer() {
  const k = reportPoll();
  return JSON.parse(JSON.stringify({
    autoConnect: true, scanning: false, lastScanAt: iso(START - 60000),
    links: [
      { id: "udp:10110", kind: "udp", origin: "auto", label: "", endpoint: "0.0.0.0:10110", state: "listening", enabled: true,
        sentences: 1000 + 400 * k, badChecksum: 0, aisMessages: 900 + 400 * k, gpsFixes: 100 + k, ratePerMin: mode === "silent" ? 0 : 12000,
        lastMessageAt: iso(START + 2000 * k), connectedSince: iso(START - 60000), lastError: null, retryInSec: null },
      { id: "tcp:192.168.1.20:2000", kind: "tcp", origin: "manual", label: "Bridge", endpoint: "192.168.1.20:2000", state: "retrying",
        enabled: true, sentences: 0, badChecksum: 0, aisMessages: 0, gpsFixes: 0, ratePerMin: 0, lastMessageAt: null,
        connectedSince: null, lastError: "Connection refused", retryInSec: 5 },
    ],
    serialPorts: [{ path: "/dev/ttyUSB0", kind: "usb", vid: 0x067b, pid: 0x2303, product: "USB-Serial", manufacturer: "Prolific",
      serialNumber: null, inUse: false, notNmea: true }],
    sentencesPerMin: mode === "silent" ? 0 : 12000, targetsLive: VESSELS + 1,
  }));
}

function tracksAnswer(args) {
  const from = Date.parse(args.from);
  const to = Date.parse(args.to);
  const samples = [];
  for (let ms = START - 25 * 3600e3; ms <= START + 2000 * reportPoll(); ms += 60000) {
    if (ms >= from && ms <= to) samples.push({ sampledAt: iso(ms), lat: 12 + (ms - START) / 1e9, lon: 109, cog: 45, sog: 6 });
  }
  return JSON.parse(JSON.stringify(samples.length ? [{ mmsi: args.mmsi[0], name: null, isOwn: false, samples }] : []));
}

async function invoke(command, args) {
  if (command === "ais_live") return liveAnswer();
  if (command === "ais_links_status") return linksAnswer();
  if (command === "load_tracks") return tracksAnswer(args);
  if (command === "list_vessels") return [];
  throw "Command " + command + " not found";
}

// ---- the page, wired as main.mjs does ---------------------------------------

const mapView = createMapView(new FakeElement("div"), {
  L, land: { level: () => new Promise(() => {}) }, onVesselClick: (mmsi) => picture.select(mmsi),
  onMapClick() {}, onError: (e) => console.error(e),
});
const vessels = createVesselsPanel({ onSelect: (mmsi) => picture.select(mmsi) });
const picture = createLivePicture(invoke, { mapView, vessels, showPanel() {}, clocks });
const feed = createLiveFeed(invoke, { show: picture.show, unavailable: picture.unavailable });
const links = createLinksPanel(invoke, { onStatus: (status) => picture.showLinks(status) });

const settle = () => new Promise((resolve) => setImmediate(resolve));
async function onePoll() {
  poll += 1;
  time.wall += 2000;
  time.monotonic += 2000;
  await feed.poll();
  await links.poll();
  stage.runFrames();
  await settle();
}

// ---- heap snapshots -----------------------------------------------------------

const session = new inspector.Session();
session.connect();
const post = (method, params = {}) => new Promise((resolve, reject) => {
  session.post(method, params, (error, result) => (error ? reject(error) : resolve(result)));
});

async function snapshot(file) {
  const fd = fs.openSync(file, "w");
  const write = (message) => fs.writeSync(fd, message.params.chunk);
  session.on("HeapProfiler.addHeapSnapshotChunk", write);
  await post("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  session.removeListener("HeapProfiler.addHeapSnapshotChunk", write);
  fs.closeSync(fd);
}

// The snapshot as arrays, with each node's retainers.
function readSnapshot(file) {
  const raw = JSON.parse(fs.readFileSync(file, "utf8"));
  const meta = raw.snapshot.meta;
  const nf = meta.node_fields.length;
  const ef = meta.edge_fields.length;
  const nodeTypes = meta.node_types[0];
  const edgeTypes = meta.edge_types[0];
  const { nodes, edges, strings } = raw;
  const count = nodes.length / nf;
  const firstEdge = new Uint32Array(count + 1);
  for (let i = 0, e = 0; i < count; i++) {
    firstEdge[i] = e;
    e += nodes[i * nf + 4] * ef;
  }
  firstEdge[count] = edges.length;
  const retainers = Array.from({ length: count }, () => []);
  for (let i = 0; i < count; i++) {
    for (let e = firstEdge[i]; e < firstEdge[i + 1]; e += ef) {
      const type = edgeTypes[edges[e]];
      if (type === "weak" || type === "shortcut") continue;
      retainers[edges[e + 2] / nf].push({ from: i, type, name: type === "element" || type === "hidden" ? edges[e + 1] : strings[edges[e + 1]] });
    }
  }
  return {
    count,
    type: (i) => nodeTypes[nodes[i * nf]],
    name: (i) => strings[nodes[i * nf + 1]],
    id: (i) => nodes[i * nf + 2],
    size: (i) => nodes[i * nf + 3],
    retainers,
  };
}

// An index, of an element or of an engine's internal slot, is not told
// apart: a long list's items fall in one group.
const edgeName = (edge) => (typeof edge.name === "number" || /^\d+$/.test(edge.name) ? "[]" : edge.name);
const describe = (s, i) => {
  const type = s.type(i);
  if (type === "object" || type === "closure" || type === "native") return s.name(i);
  return "(" + type + ")";
};

// The objects of `after` that `before` did not have, grouped by the chain
// from the oldest holder that holds them.
function retainedSince(before, after) {
  const old = new Set();
  for (let i = 0; i < before.count; i++) old.add(before.id(i));
  const isNew = (i) => !old.has(after.id(i));
  const groups = new Map();
  for (let i = 0; i < after.count; i++) {
    if (!isNew(i)) continue;
    const type = after.type(i);
    if (type === "code" || type === "hidden" || type === "synthetic" || type === "object shape") continue;
    if (type === "native" && after.name(i).startsWith("Node /")) continue; // Node's own, not the page's
    // Up the retainers through new objects to an old one, three steps at most.
    let chain = [];
    let at = i;
    for (let step = 0; step < 4; step++) {
      const retainers = after.retainers[at];
      const byOld = retainers.find((r) => !isNew(r.from));
      const via = byOld || retainers[0];
      if (!via) break;
      chain.unshift(describe(after, via.from) + "." + edgeName(via));
      if (byOld) {
        // One step more: what holds the holder.
        const above = after.retainers[via.from].find((r) => r.type === "property" || r.type === "context" || r.type === "internal");
        if (above) chain.unshift(describe(after, above.from) + "." + edgeName(above));
        break;
      }
      at = via.from;
    }
    const key = [...chain, describe(after, i)].join(" → ");
    const group = groups.get(key) || { count: 0, bytes: 0 };
    group.count += 1;
    group.bytes += after.size(i);
    groups.set(key, group);
  }
  return [...groups].sort((a, b) => b[1].bytes - a[1].bytes);
}

// What the stand-ins hold: the fake DOM's texts (and the empty list of
// children a text leaves), and the fake canvas's record of every drawing.
const isDom = (key) => /FakeElement\.(_text|className|title|value) → .*string\)$/.test(key) ||
  /FakeElement\.children → Array$/.test(key) || key.includes("RecordingContext.calls");
// What this script holds while it runs (its awaits, the inspector session).
const isScript = (key) => key.startsWith("(synthetic)") || key.includes("Session");
const isNumber = (key) => key.endsWith("(number)") || key.endsWith("(heap number)");

// Warm up (the engine's compiled code settles), choose a vessel as a
// skipper would, then compare two polls.
for (let k = 0; k < POLLS; k++) {
  await onePoll();
  if (k === 2) picture.select(574000010);
}
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "poll-retention-"));
globalThis.gc();
await snapshot(path.join(dir, "a.heapsnapshot"));
await onePoll();
globalThis.gc();
await snapshot(path.join(dir, "b.heapsnapshot"));
session.disconnect();
const groups = retainedSince(readSnapshot(path.join(dir, "a.heapsnapshot")), readSnapshot(path.join(dir, "b.heapsnapshot")));
fs.rmSync(dir, { recursive: true });

function print(title, list) {
  const count = list.reduce((n, [, g]) => n + g.count, 0);
  const bytes = list.reduce((n, [, g]) => n + g.bytes, 0);
  console.log(`${title}: ${count} objects, ${bytes} bytes`);
  for (const [key, g] of list.slice(0, 40)) console.log(`  ${String(g.count).padStart(6)} ${String(g.bytes).padStart(9)}  ${key}`);
}
console.log(`${mode}, ${VESSELS} vessels: held after poll ${POLLS + 1} and not after poll ${POLLS}`);
print("page", groups.filter(([key]) => !isDom(key) && !isNumber(key) && !isScript(key)));
print("DOM (outside the engine's heap in the window)", groups.filter(([key]) => isDom(key)));
print("heap numbers (V8 only)", groups.filter(([key]) => isNumber(key) && !isDom(key) && !isScript(key)));
print("this script", groups.filter(([key]) => isScript(key) && !isDom(key)));
