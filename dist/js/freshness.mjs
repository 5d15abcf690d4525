// Whether the instruments are still heard. The program answers what it
// last received, so a page that only redraws its answers looks alive after
// the feed has stopped: the vessels stay where they were, the own vessel
// keeps its last speed and course, and a port that is open but silent
// reads as a working link. What is fresh is judged here from the program's
// own times and counters: each link's time of its last sentence and its
// count of the last minute (ais_links_status), and each vessel's position
// time (ais_live). The measure is one minute throughout, the span over
// which the program counts a link's sentences.
//
// Those times are the machine's clock's, and the clock can be set back:
// what was stamped before the step then lies in the future, newer than
// anything heard after it, and a feed that stops after the step would look
// heard for as long as the step. A time ahead of the clock that judges it
// therefore counts from when it was stamped as the monotonic clock tells
// it, which goes on evenly through the step (clocks.mjs): the clock read
// then as much ahead of the monotonic one as before the step. Only a
// holder of what was seen can tell this: the page keeps one
// (createFreshness) and passes each answer through it.
import { t } from "./i18n.mjs";
import { age, clock } from "./format.mjs";
import { liveVesselCount } from "./vessel_counts.mjs";
import { clockSetBack, machineClocks, momentOf } from "./clocks.mjs";
import { newRecord } from "./live_records.mjs";

export const QUIET_AFTER_MS = 60000;

const UP_STATES = new Set(["connected", "listening"]);

function timeMs(text) {
  const ms = typeof text === "string" ? Date.parse(text) : NaN;
  return Number.isNaN(ms) ? null : ms;
}

// The time a time text counts from, in ms, or null when it does not read.
// `heard` is what a holder counted for the texts of the same answer; a text
// it did not count is never later than `clockMs`, the clock judging it.
function heardMs(heard, text, clockMs) {
  const ms = timeMs(text);
  if (ms === null) return null;
  return (heard && heard.get(text)) ?? Math.min(ms, clockMs);
}

// The latest of some times in ms, or null when there is none.
function latest(times) {
  return times.reduce((found, ms) => (ms !== null && (found === null || ms > found) ? ms : found), null);
}

// Times stamped ahead of the clock judging them, each counted from when it
// was stamped, on the monotonic clock: the time less the clock's lead over
// the monotonic one before it was last set back, never later than the
// first look that saw it, ahead or not. That look bounds it where the lead
// does not tell: the page may have seen no step (it just opened), or the
// time was stamped under a larger lead, before an earlier step, and comes
// ahead only with a later one (a feed silent for an hour, the clock set
// back an hour, and again: the lead before the second step would count its
// last report an hour too late, as if just heard). Kept on the monotonic
// clock from look to look, since a time counted from the judging clock's
// time of each look would stay fresh for ever, and one counted from its
// first look ahead would lose the silence before the step.
//
// What is kept is one entry per source of times (a vessel, a link), with
// the time it last gave, written again at each look: a look is every two
// seconds over a whole coast, and anything new that it kept until the next
// would reach the script engine's old generation (live_records.mjs). Only
// the sources of the last look are kept, so the memory is never larger
// than one answer.
function aheadOfClock() {
  const seen = new Map(); // source → { ms, first: the monotonic ms of the first look that saw ms, at: the one it counts from, once ahead, look }
  const last = { wallMs: 0, monotonicMs: 0 }; // the moment of the last look, once there was one
  let looks = 0;
  let leadBeforeStep = null; // the clock's ms less the monotonic ones before it was last set back
  // `times` are [source, text, ms]; `now` is the moment of the look, the
  // judging clock's ms as `wallMs`. Gives, by text, the ms on the judging
  // clock that each time seen ahead of it counts from (any other counts
  // from its own time).
  return function countFrom(times, now) {
    if (looks > 0 && clockSetBack(last, now)) leadBeforeStep = last.wallMs - last.monotonicMs;
    last.wallMs = now.wallMs;
    last.monotonicMs = now.monotonicMs;
    looks += 1;
    const lead = now.wallMs - now.monotonicMs;
    let from = NONE_AHEAD;
    for (const [source, text, ms] of times) {
      let looked = seen.get(source);
      if (!looked) {
        looked = { ms: null, first: 0, at: undefined, look: 0 };
        seen.set(source, looked);
      }
      if (looked.ms !== ms) {
        looked.ms = ms;
        looked.first = now.monotonicMs;
        looked.at = undefined;
      }
      looked.look = looks;
      if (looked.at === undefined && ms > now.wallMs) {
        looked.at = leadBeforeStep === null ? looked.first : Math.min(ms - leadBeforeStep, looked.first);
      }
      if (looked.at === undefined) continue;
      if (from === NONE_AHEAD) from = new Map();
      from.set(text, looked.at + lead);
    }
    for (const [source, looked] of seen) if (looked.look !== looks) seen.delete(source);
    return from;
  };
}

// What countFrom gives when no time is ahead of the clock, as it is but
// after a step back: never written.
const NONE_AHEAD = new Map();

// [source, text, ms] of the items' time texts that read; `sourceOf` and
// `textOf` give an item's source and text.
function readTimes(items, sourceOf, textOf) {
  const times = [];
  for (const item of items) {
    const text = textOf(item);
    const ms = timeMs(text);
    if (ms !== null) times.push([sourceOf(item), text, ms]);
  }
  return times;
}

const vesselsOf = (live) => (live.own ? [live.own, ...live.targets] : live.targets);
const sentenceTexts = (links) => links.links.map((link) => link.lastMessageAt);
// The source of a vessel's times: the own vessel is one whatever its MMSI.
const vesselSource = (live) => (vessel) => (vessel === live.own ? "own" : vessel.mmsi);

// A link receives when it is up and heard sentences in the last minute:
// an open port that hears nothing is only listening.
export function isReceiving(link) {
  return UP_STATES.has(link.state) && typeof link.ratePerMin === "number" && link.ratePerMin > 0;
}

// The time the newest report of a live answer counts from, own vessel
// included, in ms, or null.
function newestReportMs(live) {
  if (!live) return null;
  const answered = answerTimeMs(live);
  return latest(vesselsOf(live).map((vessel) => heardMs(live.heard, vessel.positionAt, answered)));
}

// Whether no sentence has come for a minute at `nowMs`. `links` is the
// links' status, or null while it is not known; `report` is when the
// newest report counts from (newestReportMs), which counts as heard too:
// the links' status is read less often than the live picture, so when the
// feed comes back a report can be newer than the last sentence the page
// knows of. Nothing heard at all counts from `watchingSinceMs`, when the
// page began to look, so that a program just started is given its minute.
// A sentence's time is judged by `nowMs`.
function feedIsQuiet({ links, report, watchingSinceMs, nowMs }) {
  const sentence = links ? latest(sentenceTexts(links).map((text) => heardMs(links.heard, text, nowMs))) : report;
  const since = Math.max(sentence ?? watchingSinceMs, report ?? -Infinity);
  return nowMs - since > QUIET_AFTER_MS;
}

// The header's line about the live picture: the number of vessels and the
// time of the last answer while the instruments are heard; else that no
// new data comes, with the age of the newest report, in the warning colour.
export function liveChip({ live, links, watchingSinceMs, nowMs }) {
  const n = liveVesselCount(live).total;
  const newest = newestReportMs(live);
  if (!feedIsQuiet({ links, report: newest, watchingSinceMs, nowMs })) {
    return { text: t("chip.live", { n, at: clock(live.at) }), className: "chip chip-on" };
  }
  const text = newest === null ? t("chip.quietNoReport", { n }) : t("chip.quiet", { n, age: age(new Date(newest).toISOString(), nowMs) });
  return { text, className: "chip chip-warn" };
}

// The moment a live answer was made, in ms (now when it does not say).
export function answerTimeMs(live) {
  return timeMs(live && live.at) ?? Date.now();
}

// How long before the answer a report of it was, as the header counts it:
// after the machine's clock was set back, a report stamped before the step
// reads its true age, not 0 s.
export function reportAge(live, text) {
  const answered = answerTimeMs(live);
  return age(text, answered, heardMs(live && live.heard, text, answered));
}

// Whether `vessel` is the answer's own vessel and its fix is more than a
// minute older than the answer: its speed and course are then what it did
// then, not what it does now. A fix without a readable time is old.
export function ownFixIsOld(live, vessel) {
  if (!live || !live.own || !vessel || live.own.mmsi !== vessel.mmsi) return false;
  const answered = answerTimeMs(live);
  const at = heardMs(live.heard, vessel.positionAt, answered);
  return at === null || answered - at > QUIET_AFTER_MS;
}

// What the page has heard, kept from answer to answer so that a step of
// the machine's clock cannot make an old time new. Made once; each live
// answer goes through read() before it is shown, and the header's chip is
// asked of it. `clocks` tell the time (clocks.mjs).
export function createFreshness(clocks = machineClocks) {
  const reports = aheadOfClock(); // judged by the answer's time
  const sentences = aheadOfClock(); // judged by the page's now
  const watching = aheadOfClock();
  // What read() gives, written again at each answer, as the records are
  // (its time held as a number, as theirs).
  const shown = newRecord("at");
  return {
    // The answer with the time each of its reports counts from (`heard`,
    // by time text), which feedIsQuiet and ownFixIsOld read.
    read(live) {
      const times = readTimes(vesselsOf(live), vesselSource(live), (vessel) => vessel.positionAt);
      const answered = { wallMs: answerTimeMs(live), monotonicMs: clocks.monotonicMs() };
      Object.assign(shown, live);
      shown.heard = reports(times, answered);
      return shown;
    },
    // The header's chip now; `watchingSinceMs` is when the page began to
    // look, on the machine's clock.
    chip({ live, links, watchingSinceMs }) {
      const now = momentOf(clocks);
      const heardLinks = links && {
        ...links, heard: sentences(readTimes(links.links, (link) => link.id, (link) => link.lastMessageAt), now),
      };
      const since = watching([["since", "since", watchingSinceMs]], now).get("since") ?? watchingSinceMs;
      return liveChip({ live, links: heardLinks, watchingSinceMs: since, nowMs: now.wallMs });
    },
  };
}

// Speed and course (or heading) marked as old when they are.
export function motionText(text, old) {
  return old ? t("motion.old", { motion: text }) : text;
}
