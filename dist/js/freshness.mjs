// Whether the instruments are still heard. The program answers what it
// last received, so a page that only redraws its answers looks alive after
// the feed has stopped: the vessels stay where they were, the own vessel
// keeps its last speed and course, and a port that is open but silent
// reads as a working link. What is fresh is judged here from the program's
// own times and counters: each link's time of its last sentence and its
// count of the last minute (ais_links_status), and each vessel's position
// time (ais_live). The measure is one minute throughout, the span over
// which the program counts a link's sentences.
import { t } from "./i18n.mjs";
import { age, clock } from "./format.mjs";
import { liveVesselCount } from "./vessel_counts.mjs";

export const QUIET_AFTER_MS = 60000;

const UP_STATES = new Set(["connected", "listening"]);

function timeMs(text) {
  const ms = typeof text === "string" ? Date.parse(text) : NaN;
  return Number.isNaN(ms) ? null : ms;
}

// The newest of some time texts: [ms, text], or null when none reads.
function newestTime(texts) {
  let found = null;
  for (const text of texts) {
    const ms = timeMs(text);
    if (ms !== null && (found === null || ms > found[0])) found = [ms, text];
  }
  return found;
}

// A link receives when it is up and heard sentences in the last minute:
// an open port that hears nothing is only listening.
export function isReceiving(link) {
  return UP_STATES.has(link.state) && typeof link.ratePerMin === "number" && link.ratePerMin > 0;
}

// The position time of the newest report in a live answer, own vessel
// included, or null.
export function newestReportAt(live) {
  if (!live) return null;
  const vessels = live.own ? [live.own, ...live.targets] : live.targets;
  const found = newestTime(vessels.map((vessel) => vessel.positionAt));
  return found && found[1];
}

// Whether no sentence has come for a minute at `nowMs`. `links` is the
// links' status, or null while it is not known. The newest report counts
// as heard too: the links' status is read less often than the live
// picture, so when the feed comes back a report can be newer than the
// last sentence the page knows of. Nothing heard at all counts from
// `watchingSinceMs`, when the page began to look, so that a program just
// started is given its minute.
export function feedIsQuiet({ links, live, watchingSinceMs, nowMs }) {
  const report = newestTime([newestReportAt(live)]);
  const sentence = links ? newestTime(links.links.map((link) => link.lastMessageAt)) : report;
  const since = Math.max(sentence ? sentence[0] : watchingSinceMs, report ? report[0] : -Infinity);
  return nowMs - since > QUIET_AFTER_MS;
}

// The header's line about the live picture: the number of vessels and the
// time of the last answer while the instruments are heard; else that no
// new data comes, with the age of the newest report, in the warning colour.
export function liveChip({ live, links, watchingSinceMs, nowMs }) {
  const n = liveVesselCount(live).total;
  if (!feedIsQuiet({ links, live, watchingSinceMs, nowMs })) {
    return { text: t("chip.live", { n, at: clock(live.at) }), className: "chip chip-on" };
  }
  const newest = newestReportAt(live);
  const text = newest ? t("chip.quiet", { n, age: age(newest, nowMs) }) : t("chip.quietNoReport", { n });
  return { text, className: "chip chip-warn" };
}

// The moment a live answer was made, in ms (now when it does not say).
export function answerTimeMs(live) {
  return timeMs(live && live.at) ?? Date.now();
}

// Whether `vessel` is the answer's own vessel and its fix is more than a
// minute older than the answer: its speed and course are then what it did
// then, not what it does now. A fix without a readable time is old.
export function ownFixIsOld(live, vessel) {
  if (!live || !live.own || !vessel || live.own.mmsi !== vessel.mmsi) return false;
  const at = timeMs(vessel.positionAt);
  return at === null || answerTimeMs(live) - at > QUIET_AFTER_MS;
}

// Speed and course (or heading) marked as old when they are.
export function motionText(text, old) {
  return old ? t("motion.old", { motion: text }) : text;
}
