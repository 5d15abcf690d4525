// The live picture: ais_live answers the own vessel and the vessels seen in
// the last 30 minutes. This module asks for it and counts failures in a row
// (the polling pace depends on them); what the answer becomes on the list
// is decided by liveListModel, which the vessel list draws.
//
// The answer comes newest report first, so its order changes with every
// poll; the list must not, or a row moves away under the pointer. The list
// is therefore ordered by something that stays put from one report to the
// next: the distance from the own vessel (which changes slowly) or the name.
import { errorText } from "./bridge.mjs";
import { liveDelay } from "./polling.mjs";
import { locale } from "./i18n.mjs";

export const LIVE_MAX_AGE_MINUTES = 30;
export const LIVE_ROWS_SHOWN = 300;

// `show(live)` gets each answer, `unavailable(text)` each rejection's text.
export function createLiveFeed(invoke, { show, unavailable }) {
  let failures = 0;
  return {
    async poll() {
      let live;
      try {
        live = await invoke("ais_live", { maxAgeMinutes: LIVE_MAX_AGE_MINUTES });
      } catch (error) {
        failures += 1;
        unavailable(errorText(error));
        return;
      }
      failures = 0;
      show(normalizeLive(live));
    },
    delay: () => liveDelay(failures),
  };
}

export function normalizeLive(live) {
  const value = live && typeof live === "object" ? live : {};
  return {
    at: typeof value.at === "string" ? value.at : null,
    own: value.own && typeof value.own === "object" ? value.own : null,
    targets: Array.isArray(value.targets) ? value.targets : [],
  };
}

export const DEFAULT_LIST_ORDER = "distance";

const EARTH_RADIUS_NM = 3440.065;
const RADIANS = Math.PI / 180;

// Whether a vessel (or a track sample) has a position to place it by.
export function hasPosition(vessel) {
  return Boolean(vessel) && Number.isFinite(vessel.lat) && Number.isFinite(vessel.lon);
}

// The great-circle distance between two positions in nautical miles, or
// null when either has none.
export function distanceNm(a, b) {
  if (!hasPosition(a) || !hasPosition(b)) return null;
  const dLat = (b.lat - a.lat) * RADIANS;
  const dLon = (b.lon - a.lon) * RADIANS;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * RADIANS) * Math.cos(b.lat * RADIANS) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_NM * Math.asin(Math.min(1, Math.sqrt(h)));
}

// One collator per locale: making one costs far more than a comparison.
let collator = null;
function compareNames(a, b) {
  const wanted = locale();
  if (!collator || collator.locale !== wanted) {
    collator = { locale: wanted, compare: new Intl.Collator(wanted, { sensitivity: "base", numeric: true }).compare };
  }
  return collator.compare(a, b);
}

const nameOf = (target) => (typeof target.name === "string" ? target.name.trim() : "");

// Named vessels by name, then the unnamed ones by MMSI; equal names by MMSI,
// so that the order is the same from answer to answer.
function byName(a, b) {
  if (a.name && !b.name) return -1;
  if (!a.name && b.name) return 1;
  return (a.name && b.name ? compareNames(a.name, b.name) : 0) || a.target.mmsi - b.target.mmsi;
}

// Nearest first; vessels whose distance is not known (no own position)
// after them, by name.
function byDistance(a, b) {
  if (a.distance !== null && b.distance !== null) return a.distance - b.distance || a.target.mmsi - b.target.mmsi;
  if (a.distance !== null) return -1;
  if (b.distance !== null) return 1;
  return byName(a, b);
}

// What the rows are: the nearest first, by name as chosen, or by name
// because there is no own position to measure from.
function listedOrder(order, own) {
  if (order === "name") return "byName";
  return own ? "nearest" : "byNameNoOwn";
}

// The rows of the vessel list in the chosen order, at most 300, each with
// its distance from the own vessel (null when either position is missing),
// with how many were left out and what the rows are (`listed`). Without an
// own position the distance order is the name order.
export function liveListModel(live, order = DEFAULT_LIST_ORDER) {
  const own = hasPosition(live.own) ? live.own : null;
  const entries = live.targets.map((target) => ({ target, name: nameOf(target), distance: distanceNm(own, target) }));
  entries.sort(order === "name" ? byName : byDistance);
  const rows = entries.slice(0, LIVE_ROWS_SHOWN).map(({ target, distance }) => ({ target, distance }));
  return { rows, total: live.targets.length, hidden: live.targets.length - rows.length, listed: listedOrder(order, own) };
}

// The answer's vessel with this MMSI, the own vessel included.
export function findVessel(live, mmsi) {
  if (!live) return null;
  if (live.own && live.own.mmsi === mmsi) return live.own;
  return live.targets.find((target) => target.mmsi === mmsi) || null;
}
