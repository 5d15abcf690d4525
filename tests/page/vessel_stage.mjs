// A stage for the chosen vessel and the live picture around it: stand-ins
// for the map and the vessels panel that record what they are asked, a
// store of track samples answering load_tracks by window as the program
// does, and the two clocks (the machine's and the monotonic one), which a
// test moves on together or steps apart.
import assert from "node:assert/strict";

export const NOW = Date.parse("2025-03-01T10:00:00.000Z");
export const HOUR = 3600e3;
export const CARD = { left: 440, top: 120, right: 760, bottom: 420 };
export const iso = (ms) => new Date(ms).toISOString();
export const settle = () => new Promise((resolve) => setImmediate(resolve));

export const vessel = (mmsi, extra = {}) => ({
  mmsi, name: "KH " + mmsi, isOwn: false, shipClass: "class_a", lat: 12.3, lon: 109.4, sog: 6, cog: 45, heading: 45,
  positionAt: iso(NOW - 5000), ...extra,
});
export const answer = (targets, own = null, at = NOW) => ({ at: iso(at), own, targets });
export const trackSample = (ms, lat, lon) => ({ sampledAt: iso(ms), lat, lon, cog: 45, sog: 6 });

export function vesselStage() {
  const seen = { map: [], cards: [], panels: [], lists: [], reads: [] };
  const record = (name) => (...args) => seen.map.push([name, ...args]);
  const mapView = {
    select: record("select"),
    showVessels: record("showVessels"),
    reveal: record("reveal"),
    focus: record("focus"),
    fit: record("fit"),
    showTrack: record("showTrack"),
    clearTrack: record("clearTrack"),
  };
  const vessels = {
    showSelected: (mmsi, live, options) => seen.cards.push({ mmsi, live, options }),
    cardBox: () => CARD,
    showLive: (live) => seen.lists.push(live),
    showUnavailable: (reason) => seen.lists.push(reason),
  };
  // Every vessel's samples, oldest first; a test adds to them.
  const samples = [trackSample(NOW - 120e3, 12.1, 109.2), trackSample(NOW - 60e3, 12.2, 109.3)];
  const invoke = async (command, args) => {
    assert.equal(command, "load_tracks");
    seen.reads.push(args);
    const from = Date.parse(args.from);
    const to = Date.parse(args.to);
    const found = samples.filter((s) => Date.parse(s.sampledAt) >= from && Date.parse(s.sampledAt) <= to);
    return found.length ? [{ mmsi: args.mmsi[0], name: null, isOwn: false, samples: found }] : [];
  };
  const time = { wall: NOW, monotonic: 7000 };
  const clocks = { wallMs: () => time.wall, monotonicMs: () => time.monotonic };
  return {
    seen,
    mapView,
    vessels,
    invoke,
    clocks,
    samples,
    showPanel: (name) => seen.panels.push(name),
    // What the map was asked by name, in order.
    calls: (name) => seen.map.filter(([called]) => called === name).map(([, ...args]) => args),
    // The track drawn last, as one line: the samples' run on to the live end.
    drawnTrack() {
      const [points, end] = seen.map.filter(([called]) => called === "showTrack").at(-1).slice(1);
      return end ? [...points, end] : points;
    },
    // The names of the map's calls, in order.
    mapCalls: () => seen.map.map(([called]) => called),
    // Both clocks move on by `ms`.
    pass(ms) {
      time.wall += ms;
      time.monotonic += ms;
    },
    // The machine's clock alone is stepped by `ms`.
    stepClock(ms) {
      time.wall += ms;
    },
    wallMs: () => time.wall,
    // The hours of a read's window.
    hoursOf: (args) => (Date.parse(args.to) - Date.parse(args.from)) / HOUR,
  };
}
