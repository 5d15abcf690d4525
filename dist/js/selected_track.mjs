// The chosen vessel's track, kept up with the vessel while it moves.
//
// The whole window is read once, when a vessel or a time window is chosen
// (load_tracks). The program answers at most TRACK_SAMPLES_MAX samples: of
// n > 1,500 stored it keeps, for k = 0 … 1,499, the one at k × (n − 1) ÷
// 1,499 (whole part), so the first and the last among them. The count on
// the card is the number of samples stored in the window, as the history
// gives it: an answer of 1,500 may be thinned, and then the window's
// summary (list_vessels) says how many there are.
//
// After that the track must follow the vessel without reading it all again:
// - the live answers (every 2 s) carry the vessel's latest position; when it
//   is newer than the last sample on the line the line runs on to it, so the
//   track ends at the marker. Drawn again only when that position moves,
//   and then only that end moves: the samples' line is handed on as the
//   same list, which the map keeps as drawn. A line made again for each
//   position would leave up to 1,500 points (and the map's objects for
//   each) held until the next one, long enough to reach the script
//   engine's old generation (live_records.mjs).
// - the store keeps at most one sample per vessel per minute, and it stores
//   one for a report 60 s or more after the vessel's latest sample. So when
//   the newest live position seen is that much newer than the newest sample
//   known here, a new sample exists: only the samples from that one on are
//   read (load_tracks with that `from`), at most once per TRACK_CATCH_UP_MS.
//   That position is kept when the vessel leaves the live answer, so a
//   sample whose read failed is still read after the vessel fell silent.
// - the new samples are thinned as the first read was: the program's rule
//   goes on (k = 1,500, 1,501, … on the stored samples as they come), and
//   the newest sample stays on the line until the next one. The line never
//   holds more than TRACK_SAMPLES_MAX samples, however long the vessel is
//   followed: when there would be more, every other sample on the rule goes
//   (the same rule at half the count: between 750 and 1,500 samples, evenly
//   spread, the newest always among them).
// - samples that fall out of the time window are dropped as the window
//   moves, at the same pace, and the count follows: a line that holds every
//   stored sample counts those it drops; a thinned one reads how many left
//   the window (load_tracks over the part left behind, a few samples). This
//   goes on while the vessel is silent too (its live record unchanged),
//   without reading the fresh part: the window slides whether or not the
//   vessel reports, and a silent vessel's line holding every sample is
//   kept without any read.
// - a vessel that is not in the live answer may report all the same: the
//   answer holds the 2,000 newest vessels only, and leaves out a second
//   vessel marked own. So the samples since the newest one known are read
//   at the same pace while it is not there (a few, or only that one when
//   it is silent); never the whole window, which a vessel of which no
//   sample is known would need.
// The pace is kept on the monotonic clock, which runs on evenly whatever is
// done to the machine's clock; that clock gives only the window's from and
// to, in the times the store writes (clocks.mjs). When it is set back, the
// window moves back with it: samples that had left it are in it again and
// those stamped before the step lie beyond its end, so the window is read
// whole, as History would read it then.
// A read that fails keeps the line and shows the program's reason; the next
// one, at the same pace, reads what the failed one would have (the whole
// window again when the count is not known). A read that comes back after
// another vessel or window was chosen, or after the card was closed, is
// thrown away.
import { errorText } from "./bridge.mjs";
import { t } from "./i18n.mjs";
import { loadTracksArgs, timeRange } from "./history.mjs";
import { hasPosition } from "./live.mjs";
import { clockSetBack } from "./clocks.mjs";

export const TRACK_SAMPLE_SPACING_MS = 60 * 1000;
export const TRACK_CATCH_UP_MS = 30 * 1000;
export const TRACK_SAMPLES_MAX = 1500;

const iso = (ms) => new Date(ms).toISOString();

// The vessel's track in a load_tracks answer, or null.
function trackOf(tracks, mmsi) {
  return Array.isArray(tracks) ? tracks.find((item) => item.mmsi === mmsi) || null : null;
}

// The vessel's samples in a load_tracks answer, as answered.
function answeredSamples(tracks, mmsi) {
  const track = trackOf(tracks, mmsi);
  return track && Array.isArray(track.samples) ? track.samples : [];
}

// A sample as kept here: its time in ms beside the stored text, its place
// k on the thinning rule (null for the newest sample kept off the rule),
// and its point on the line, made once: the line is made again from the
// samples as they come and go, about once a minute. A sample without a
// readable time is not kept.
function keptSample(sample, k) {
  const at = Date.parse(sample && sample.sampledAt);
  if (!Number.isFinite(at)) return null;
  return { at, sampledAt: sample.sampledAt, lat: sample.lat, lon: sample.lon, point: [sample.lat, sample.lon], k };
}

// The newest sample of a list (oldest first) with a readable time, as
// { at, sampledAt }, or null.
function newestOf(samples) {
  for (let i = samples.length - 1; i >= 0; i -= 1) {
    const kept = keptSample(samples[i], null);
    if (kept) return { at: kept.at, sampledAt: kept.sampledAt };
  }
  return null;
}

// The thinning rule of a window read whole, with `stored` samples in it:
// the sample at place k is the stored one at floor(k × num ÷ den), counted
// from the window's first; the places taken go by `step` from `nextK` on,
// and `lastIndex` is the stored index of the newest sample known.
function ruleOf(stored) {
  if (stored <= TRACK_SAMPLES_MAX) return { num: 1, den: 1, step: 1, nextK: stored, lastIndex: stored - 1 };
  return { num: stored - 1, den: TRACK_SAMPLES_MAX - 1, step: 1, nextK: TRACK_SAMPLES_MAX, lastIndex: stored - 1 };
}

// Whether the line holds every stored sample of the window.
const holdsEvery = (rule) => rule.num === rule.den && rule.step === 1;

// The time of a live record's position in ms, or null.
function positionTime(vessel) {
  const at = hasPosition(vessel) ? Date.parse(vessel.positionAt) : NaN;
  return Number.isFinite(at) ? at : null;
}

// Whether the store may hold samples newer than the newest one known:
// "yes" when the live position is newer than it by a sample's spacing, or
// by any time while the position is older than a sample known (the store
// keeps a sample of every report older than the vessel's latest one: of
// every report for a while after the clock was set back); "maybe" when the
// vessel is not in the live answer, which does not tell whether it
// reports; "no" for a live vessel that adds none, and for one of which no
// sample is known, since then only the whole window could be read.
function newSamples(wanted) {
  const { seenAt, newest, latestAt } = wanted;
  if (seenAt !== null && !newest) return "yes";
  const gap = seenAt !== null && newest ? seenAt - newest.at : null;
  if (gap !== null && (gap >= TRACK_SAMPLE_SPACING_MS || (gap > 0 && seenAt < latestAt))) return "yes";
  return wanted.vessel === null && newest ? "maybe" : "no";
}

// The newest sample of the window known from now on; `latestAt` keeps the
// latest sample ever known, which after the clock was set back lies beyond
// the window's end.
function knowNewest(wanted, newest) {
  wanted.newest = newest;
  if (newest && !(newest.at <= wanted.latestAt)) wanted.latestAt = newest.at;
}

// `draw(points, end, own, fit)` shows the line: `points` the samples'
// [lat, lon] (oldest first), the same list for as long as the samples on
// the line stay the same, and `end` the live position it runs on to, or
// null. `clear()` removes it, `changed()` tells that the text changed.
// Every moment handed in is both clocks' times (clocks.mjs).
export function createSelectedTrack(invoke, { draw, clear, changed }) {
  // { mmsi, hours, vessel, seenAt, own, loaded, error, reading, lastRead,
  //   samples, newest, latestAt, stored, rule, windowFrom, line, last, tail }
  // `line` holds the [lat, lon] of the samples with a position, `last` the
  // newest of those samples.
  let chosen = null;

  // The samples changed: their line is made again.
  function lineOfSamples(wanted) {
    const drawable = wanted.samples.filter(hasPosition);
    wanted.line = drawable.map((s) => s.point);
    wanted.last = drawable.length ? drawable[drawable.length - 1] : null;
  }

  // The live position beyond the line's last sample, or null (also when
  // the line has none: a line needs a stored start).
  function tailOf(vessel) {
    const last = chosen.last;
    if (!last || !hasPosition(vessel) || !(Date.parse(vessel.positionAt) > last.at)) return null;
    if (last.lat === vessel.lat && last.lon === vessel.lon) return null;
    return [vessel.lat, vessel.lon];
  }

  function redraw(fit) {
    if (chosen.line.length) draw(chosen.line, chosen.tail, chosen.own, fit);
    else clear();
  }

  // The whole window: the line as the program thins it, and its count.
  async function readWindow(wanted, now, fit) {
    wanted.reading = true;
    wanted.lastRead = now;
    const args = loadTracksArgs([wanted.mmsi], wanted.hours, now.wallMs);
    try {
      const tracks = await invoke("load_tracks", args);
      if (chosen !== wanted) return;
      const answered = answeredSamples(tracks, wanted.mmsi);
      const track = trackOf(tracks, wanted.mmsi);
      wanted.own = Boolean(track && track.isOwn) || Boolean(wanted.vessel && wanted.vessel.isOwn);
      wanted.samples = answered.map((sample, k) => keptSample(sample, k)).filter(Boolean);
      knowNewest(wanted, newestOf(answered));
      wanted.windowFrom = Date.parse(args.from);
      wanted.stored = null;
      wanted.rule = null;
      wanted.error = null;
      wanted.loaded = true;
      lineOfSamples(wanted);
      wanted.tail = tailOf(wanted.vessel);
      redraw(fit);
      let stored = answered.length;
      if (stored >= TRACK_SAMPLES_MAX) {
        changed(); // the line is there; its count is read
        const summaries = await invoke("list_vessels", { from: args.from, to: args.to });
        if (chosen !== wanted) return;
        const summary = Array.isArray(summaries) ? summaries.find((item) => item.mmsi === wanted.mmsi) : null;
        if (summary && Number.isFinite(summary.sampleCount)) stored = Math.max(stored, summary.sampleCount);
      }
      wanted.stored = stored;
      wanted.rule = ruleOf(stored);
    } catch (error) {
      if (chosen !== wanted) return;
      wanted.error = errorText(error);
      wanted.loaded = true;
    } finally {
      wanted.reading = false;
    }
    changed();
  }

  // New samples (oldest first, each newer than the newest known) go on the
  // rule; the newest stays even off it, until the next ones come.
  function appendFresh(wanted, fresh) {
    const rule = wanted.rule;
    const line = wanted.samples;
    if (line.length && line[line.length - 1].k === null) line.pop();
    let offRule = null;
    for (const sample of fresh) {
      rule.lastIndex += 1;
      const onRule = Math.floor((rule.nextK * rule.num) / rule.den) === rule.lastIndex;
      const kept = keptSample(sample, onRule ? rule.nextK : null);
      if (onRule) rule.nextK += rule.step;
      if (onRule && kept) line.push(kept);
      offRule = onRule ? null : kept;
    }
    if (offRule) line.push(offRule);
  }

  // At most TRACK_SAMPLES_MAX samples on the line, the newest among them
  // (the program keeps the last sample too): while there are more, every
  // other one on the rule goes (the places left go on to `nextK`), and the
  // newest stays, off the rule if it falls between.
  function keepWithinBound(wanted) {
    const rule = wanted.rule;
    while (wanted.samples.length > TRACK_SAMPLES_MAX) {
      rule.step *= 2;
      const newest = wanted.samples[wanted.samples.length - 1];
      wanted.samples = wanted.samples.filter((sample) => sample === newest || (rule.nextK - sample.k) % rule.step === 0);
      if (newest.k !== null && (rule.nextK - newest.k) % rule.step !== 0) newest.k = null;
    }
  }

  // The window moved on to the moment `now`: the samples stored since the
  // newest one known put on the line when there may be new ones (`news`,
  // newSamples), those older than the window dropped, and the count kept.
  async function catchUp(wanted, now, news) {
    // With the count not known, more samples missed than one answer holds
    // (the store keeps one a minute), or the clock set back, the window is
    // read whole.
    const missed = wanted.newest ? (now.wallMs - wanted.newest.at) / TRACK_SAMPLE_SPACING_MS : Infinity;
    if (wanted.stored === null || (news === "yes" && missed >= TRACK_SAMPLES_MAX) || clockSetBack(wanted.lastRead, now)) {
      await readWindow(wanted, now, false);
      return;
    }
    wanted.lastRead = now;
    const expected = news !== "no";
    const window = timeRange(wanted.hours, now.wallMs);
    const fromMs = Date.parse(window.from);
    const newest = wanted.newest;
    const holdsAll = holdsEvery(wanted.rule);
    // Only a thinned line needs to be told how many left the window: one
    // holding every sample counts those it drops.
    const readsLeaving = !holdsAll && fromMs > wanted.windowFrom;
    const reads = expected || readsLeaving;
    let fresh = [];
    let leaving = [];
    let whole = false;
    if (reads) {
      wanted.reading = true;
      try {
        if (expected) {
          const back = answeredSamples(await invoke("load_tracks", { mmsi: [wanted.mmsi], from: newest.sampledAt, to: window.to }), wanted.mmsi);
          if (chosen !== wanted) return;
          // An answer at the program's limit may be thinned: its samples
          // are not all there to count, and the window is read whole.
          whole = back.length >= TRACK_SAMPLES_MAX;
          fresh = back.filter((sample) => Date.parse(sample.sampledAt) > newest.at);
        }
        if (!whole && readsLeaving) {
          const left = await invoke("load_tracks", { mmsi: [wanted.mmsi], from: iso(wanted.windowFrom), to: iso(fromMs - 1) });
          if (chosen !== wanted) return;
          leaving = answeredSamples(left, wanted.mmsi);
        }
        whole = whole || leaving.length >= TRACK_SAMPLES_MAX;
        wanted.error = null;
      } catch (error) {
        if (chosen !== wanted) return;
        wanted.error = errorText(error);
        changed();
        return;
      } finally {
        wanted.reading = false;
      }
    }
    if (whole) {
      await readWindow(wanted, now, false);
      return;
    }
    if (fresh.length) {
      appendFresh(wanted, fresh);
      knowNewest(wanted, newestOf(fresh));
    }
    const before = wanted.samples.length;
    wanted.samples = wanted.samples.filter((sample) => sample.at >= fromMs);
    const dropped = before - wanted.samples.length;
    wanted.stored += fresh.length - (holdsAll ? dropped : leaving.length);
    wanted.windowFrom = Math.max(wanted.windowFrom, fromMs);
    if (!reads && !dropped) return; // nothing left the window, nothing read
    keepWithinBound(wanted);
    if (fresh.length || dropped) lineOfSamples(wanted);
    wanted.tail = tailOf(wanted.vessel);
    redraw(false);
    changed();
  }

  return {
    // A vessel (and its time window) chosen at the moment `now`: its whole
    // window is read. `vessel` is its live record, if any.
    choose(mmsi, hours, { now, vessel = null, fit = false }) {
      chosen = {
        mmsi, hours, vessel, seenAt: positionTime(vessel), own: false, loaded: false, error: null, reading: false, lastRead: now,
        samples: [], newest: null, latestAt: null, stored: null, rule: null, windowFrom: null, line: [], last: null, tail: null,
      };
      clear();
      changed();
      readWindow(chosen, now, fit);
    },
    drop() {
      chosen = null;
      clear();
    },
    // Each live answer, at the moment `now`: `vessel` is the chosen
    // vessel's record in it, null when it is not there. The position time
    // seen last is kept, earlier than the one before when the clock was
    // set back.
    follow(vessel, now) {
      if (!chosen) return;
      chosen.vessel = vessel;
      const at = positionTime(vessel);
      if (at !== null) chosen.seenAt = at;
      if (!chosen.loaded) return;
      const tail = tailOf(vessel);
      const moved = (tail === null) !== (chosen.tail === null) || (tail && (tail[0] !== chosen.tail[0] || tail[1] !== chosen.tail[1]));
      if (moved) {
        chosen.tail = tail;
        redraw(false);
      }
      if (chosen.reading || now.monotonicMs - chosen.lastRead.monotonicMs < TRACK_CATCH_UP_MS) return;
      // A silent vessel adds no sample, but its window slides all the same.
      catchUp(chosen, now, newSamples(chosen));
    },
    // The line beside the time window: reading, the reason of a failure,
    // or the number of samples stored in the window.
    text() {
      if (!chosen) return "";
      if (!chosen.loaded) return t("working");
      if (chosen.error !== null) return chosen.error;
      if (chosen.stored === null) return t("working");
      return t("vessel.trackPoints", { n: chosen.stored });
    },
  };
}
