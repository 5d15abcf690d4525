// The chosen vessel's track, kept up with the vessel while it moves.
//
// The whole window is read once, when a vessel or a time window is chosen
// (load_tracks, up to 1,500 samples). After that the track must follow the
// vessel without reading it all again every two seconds:
// - the live answers (every 2 s) carry the vessel's latest position; when it
//   is newer than the last stored sample the line runs on to it, so the
//   track ends at the marker. Drawn again only when that position moves.
// - the store keeps at most one sample per vessel per minute, and it stores
//   one for a report 60 s or more after the vessel's latest sample. So when
//   the live position is that much newer than the last sample known here, a
//   new sample exists: only the samples from the last known one on are read
//   (load_tracks with that `from`), at most once per TRACK_CATCH_UP_MS.
//   The point count comes from the stored samples, as the history does.
// Samples that fall out of the time window are dropped as the window moves.
// A read that comes back after another vessel or window was chosen is
// thrown away.
import { errorText } from "./bridge.mjs";
import { t } from "./i18n.mjs";
import { loadTracksArgs, timeRange } from "./history.mjs";
import { hasPosition } from "./live.mjs";

export const TRACK_SAMPLE_SPACING_MS = 60 * 1000;
export const TRACK_CATCH_UP_MS = 30 * 1000;

// The vessel's track in a load_tracks answer, or null.
function trackOf(tracks, mmsi) {
  return Array.isArray(tracks) ? tracks.find((item) => item.mmsi === mmsi) || null : null;
}

// A track sample as kept here: its time in ms beside the stored text.
function keptSamples(track) {
  if (!track || !Array.isArray(track.samples)) return [];
  const kept = [];
  for (const sample of track.samples) {
    const at = Date.parse(sample.sampledAt);
    if (Number.isFinite(at) && hasPosition(sample)) {
      kept.push({ at, sampledAt: sample.sampledAt, lat: sample.lat, lon: sample.lon });
    }
  }
  return kept;
}

// `draw(points, own, fit)` shows the line ([lat, lon] points, oldest
// first), `clear()` removes it, `changed()` tells that the text changed.
export function createSelectedTrack(invoke, { draw, clear, changed }) {
  let chosen = null; // { mmsi, hours, samples, own, loaded, error, reading, lastCatchUpAt, tail, vessel }

  function points() {
    const line = chosen.samples.map((s) => [s.lat, s.lon]);
    if (chosen.tail) line.push(chosen.tail);
    return line;
  }

  // The live position beyond the last stored sample, or null (also when
  // no sample is known: a line needs a stored start).
  function tailOf(vessel) {
    const last = chosen.samples[chosen.samples.length - 1];
    if (!last || !hasPosition(vessel) || !(Date.parse(vessel.positionAt) > last.at)) return null;
    if (last.lat === vessel.lat && last.lon === vessel.lon) return null;
    return [vessel.lat, vessel.lon];
  }

  function redraw(fit) {
    const line = points();
    if (line.length) draw(line, chosen.own, fit);
    else clear();
  }

  async function readWindow(wanted, nowMs, fit) {
    try {
      const tracks = await invoke("load_tracks", loadTracksArgs([wanted.mmsi], wanted.hours, nowMs));
      if (chosen !== wanted) return;
      const track = trackOf(tracks, wanted.mmsi);
      wanted.samples = keptSamples(track);
      wanted.own = Boolean(track && track.isOwn) || Boolean(wanted.vessel && wanted.vessel.isOwn);
      wanted.error = null;
      wanted.tail = tailOf(wanted.vessel);
    } catch (error) {
      if (chosen !== wanted) return;
      wanted.error = errorText(error);
    }
    wanted.loaded = true;
    wanted.lastCatchUpAt = nowMs;
    if (wanted.error === null) redraw(fit);
    else clear();
    changed();
  }

  // The samples stored since the last one known, appended; those older than
  // the window dropped.
  async function catchUp(wanted, nowMs) {
    wanted.reading = true;
    wanted.lastCatchUpAt = nowMs;
    const last = wanted.samples[wanted.samples.length - 1];
    const window = timeRange(wanted.hours, nowMs);
    const from = last ? last.sampledAt : window.from;
    let fresh;
    try {
      const tracks = await invoke("load_tracks", { mmsi: [wanted.mmsi], from, to: window.to });
      if (chosen !== wanted) return;
      fresh = keptSamples(trackOf(tracks, wanted.mmsi)).filter((sample) => !last || sample.at > last.at);
      wanted.error = null;
    } catch (error) {
      if (chosen !== wanted) return;
      wanted.error = errorText(error);
      changed();
      return;
    } finally {
      wanted.reading = false;
    }
    const start = Date.parse(window.from);
    wanted.samples = wanted.samples.filter((sample) => sample.at >= start).concat(fresh);
    wanted.tail = tailOf(wanted.vessel);
    redraw(false);
    changed();
  }

  return {
    // A vessel (and its time window) chosen: its whole window is read.
    // `vessel` is its live record, if any.
    choose(mmsi, hours, { nowMs, vessel = null, fit = false }) {
      chosen = { mmsi, hours, samples: [], own: false, loaded: false, error: null, reading: false, lastCatchUpAt: nowMs, tail: null, vessel };
      clear();
      changed();
      readWindow(chosen, nowMs, fit);
    },
    drop() {
      chosen = null;
      clear();
    },
    // Each live answer: `vessel` is the chosen vessel's record in it, null
    // when it is not live.
    follow(vessel, nowMs) {
      if (!chosen) return;
      chosen.vessel = vessel;
      if (!chosen.loaded) return;
      const tail = tailOf(vessel);
      const moved = (tail === null) !== (chosen.tail === null) || (tail && (tail[0] !== chosen.tail[0] || tail[1] !== chosen.tail[1]));
      if (moved) {
        chosen.tail = tail;
        redraw(false);
      }
      if (!hasPosition(vessel) || chosen.reading || nowMs - chosen.lastCatchUpAt < TRACK_CATCH_UP_MS) return;
      const last = chosen.samples[chosen.samples.length - 1];
      const at = Date.parse(vessel.positionAt);
      if (last && !(at - last.at >= TRACK_SAMPLE_SPACING_MS)) return;
      catchUp(chosen, nowMs);
    },
    // The line beside the time window: reading, the reason of a failure,
    // or the number of stored points.
    text() {
      if (!chosen) return "";
      if (!chosen.loaded) return t("working");
      if (chosen.error !== null) return chosen.error;
      return t("vessel.trackPoints", { n: chosen.samples.length });
    },
  };
}
