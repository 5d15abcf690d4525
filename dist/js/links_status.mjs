// What the AIS panel shows of ais_links_status: one line per link (its
// state, endpoint, rate and error text), the serial ports and a short
// summary. Texts come back through t(); the program's own texts (link
// errors, labels, endpoints) are shown as they are.
import { t, tOr } from "./i18n.mjs";
import { isReceiving } from "./freshness.mjs";
import { copyInto, newRecord } from "./live_records.mjs";
const KNOWN_STATES = new Set(["starting", "listening", "connecting", "connected", "retrying", "error", "stopped"]);

export function stateText(state) {
  return KNOWN_STATES.has(state) ? t("link.state." + state) : String(state);
}

export function stateClass(state) {
  return "state state-" + (KNOWN_STATES.has(state) ? state : "unknown");
}

export function linkModel(link) {
  const notes = [];
  if (!link.enabled) notes.push(t("link.disabled"));
  if (link.state === "retrying" && typeof link.retryInSec === "number") {
    notes.push(t("link.retryIn", { n: link.retryInSec }));
  }
  return {
    id: link.id,
    title: link.label || link.id,
    kind: link.kind,
    origin: link.origin === "auto" ? t("link.origin.auto") : t("link.origin.manual"),
    endpoint: link.endpoint || "",
    state: stateText(link.state),
    stateClass: stateClass(link.state),
    ratePerMin: typeof link.ratePerMin === "number" ? link.ratePerMin : 0,
    sentences: link.sentences,
    aisMessages: link.aisMessages,
    gpsFixes: link.gpsFixes,
    badChecksum: link.badChecksum,
    lastMessageAt: link.lastMessageAt || null,
    error: link.lastError || null,
    notes,
  };
}

function hex4(value) {
  return typeof value === "number" ? value.toString(16).padStart(4, "0") : "????";
}

export function serialPortModel(port) {
  // The kinds the program knows are named in the page's language; another
  // is shown as answered.
  const parts = [typeof port.kind === "string" ? tOr("port.kind." + port.kind, port.kind) : ""].filter(Boolean);
  const device = [port.manufacturer, port.product].filter(Boolean).join(" ");
  if (device) parts.push(device);
  if (typeof port.vid === "number" || typeof port.pid === "number") parts.push(hex4(port.vid) + ":" + hex4(port.pid));
  if (port.inUse) parts.push(t("port.inUse"));
  if (port.notNmea) parts.push(t("port.notNmea"));
  return {
    path: port.path,
    detail: parts.join(" · "),
    // A port judged "no NMEA" is probed again by restarting "serial:" + path.
    retryId: port.notNmea ? "serial:" + port.path : null,
  };
}

export function linksSummary(status) {
  const links = Array.isArray(status.links) ? status.links : [];
  const receiving = links.filter(isReceiving).length;
  return t("links.summary", { receiving, total: links.length, rate: status.sentencesPerMin || 0 });
}

// The UDP ports that links listen on, in order: every open one, not only
// the first that the store's figures name. A UDP link's id is "udp:" and
// its port.
export function listeningUdpPorts(status) {
  const ports = new Set();
  for (const link of status.links) {
    const port = /^udp:(\d+)$/.exec(typeof link.id === "string" ? link.id : "");
    if (port && link.state === "listening") ports.add(Number(port[1]));
  }
  return [...ports].sort((a, b) => a - b);
}

export function normalizeStatus(status) {
  const value = status && typeof status === "object" ? status : {};
  return {
    autoConnect: Boolean(value.autoConnect),
    scanning: Boolean(value.scanning),
    lastScanAt: value.lastScanAt || null,
    links: Array.isArray(value.links) ? value.links : [],
    serialPorts: Array.isArray(value.serialPorts) ? value.serialPorts : [],
    sentencesPerMin: value.sentencesPerMin || 0,
    targetsLive: value.targetsLive || 0,
  };
}

// The links' status as the page holds it between two answers, kept as the
// live picture is (live_records.mjs says why): the panel, the header's chip
// and the store's panel hold the status until the next answer, seconds
// later, and a new copy every time would be held long enough to reach the
// script engine's old generation. So one status is kept and each answer,
// normalized, is written into it: the links and the serial ports into one
// record per place in their lists, each link's time of its last sentence
// held as a number. Gives the same object every time.
export function createStatusRecords() {
  const kept = normalizeStatus(null);
  const linkRecords = [];
  const portRecords = [];
  return function keep(answer) {
    const status = normalizeStatus(answer);
    for (const key of Object.keys(status)) {
      if (key !== "links" && key !== "serialPorts" && kept[key] !== status[key]) kept[key] = status[key];
    }
    keepList(kept.links, status.links, linkRecords, () => newRecord("lastMessageAt"));
    keepList(kept.serialPorts, status.serialPorts, portRecords, () => ({}));
    return kept;
  };
}

// Writes `from` into the kept list `into`, its objects into `records` by
// place (`make()` makes a record); anything else is kept as it came.
function keepList(into, from, records, make) {
  into.length = from.length;
  from.forEach((item, i) => {
    if (!item || typeof item !== "object") {
      into[i] = item;
      return;
    }
    if (!records[i]) records[i] = make();
    copyInto(records[i], item);
    into[i] = records[i];
  });
  if (records.length > from.length) records.length = from.length;
}
