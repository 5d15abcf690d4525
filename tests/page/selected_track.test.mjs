// The chosen vessel's track follows the vessel: the line runs on to each new
// live position without a read, the samples the store adds once a minute
// are read from the last known one on (never the whole window again), the
// count is the store's for the window, the window moves with the time, the
// line stays within the program's 1,500 samples, thinned by its rule,
// however long it is followed, a failed read keeps the line, and a late
// answer for an earlier choice or a closed card is thrown away. The window
// slides while the vessel is silent too, and catch-up reads never overlap.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { TRACK_CATCH_UP_MS, createSelectedTrack } from "../../dist/js/selected_track.mjs";

const MMSI = 574000123;
const T0 = Date.parse("2025-03-01T10:00:00.000Z");
const iso = (ms) => new Date(ms).toISOString();
// A moment at which the machine's clock and the monotonic one agree.
const moment = (ms) => ({ wallMs: ms, monotonicMs: ms });
const settle = () => new Promise((resolve) => setImmediate(resolve));

// One vessel's samples as the store keeps them (oldest first), answered as
// the program answers: load_tracks by window (both bounds included), a
// track of more than 1,500 samples thinned to 1,500 by index (k × (n − 1) ÷
// 1,499); list_vessels with the window's count. Every call is recorded.
function fakeStore(samples) {
  const calls = [];
  const timeOf = (s) => Date.parse(s.sampledAt);
  // The first sample at or after `ms` (the list is in time order).
  const firstFrom = (ms) => {
    let lo = 0;
    let hi = samples.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (timeOf(samples[mid]) < ms) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const inWindow = ({ from, to }) => samples.slice(firstFrom(Date.parse(from)), firstFrom(Date.parse(to) + 1));
  const invoke = async (command, args) => {
    calls.push([command, args]);
    const found = inWindow(args);
    if (command === "list_vessels") {
      return found.length ? [{ mmsi: 1, sampleCount: 9 }, { mmsi: MMSI, sampleCount: found.length }] : [];
    }
    assert.equal(command, "load_tracks");
    const n = found.length;
    const kept = n > 1500 ? Array.from({ length: 1500 }, (_, k) => found[Math.floor((k * (n - 1)) / 1499)]) : found;
    return n ? [{ mmsi: MMSI, name: "KH 97777 TS", isOwn: false, samples: kept }] : [];
  };
  return { calls, invoke, samples, firstFrom, count: (from, to) => inWindow({ from: iso(from), to: iso(to) }).length };
}

// The line as the map shows it: the samples', run on to the live end.
const wholeLine = (points, end) => (end ? [...points, end] : points);

// Each draw as { points, own, fit }, `points` the whole line, with the
// samples' list as handed over beside it (`samples`, left out of a
// comparison).
function recordingMap() {
  const map = { draws: [], clears: 0, changes: 0 };
  map.sink = {
    draw: (points, end, own, fit) => {
      const drawn = { points: wholeLine(points, end), own, fit };
      Object.defineProperty(drawn, "samples", { value: points });
      map.draws.push(drawn);
    },
    clear: () => (map.clears += 1),
    changed: () => (map.changes += 1),
  };
  map.last = () => map.draws[map.draws.length - 1];
  return map;
}

const sample = (ms, lat, lon) => ({ sampledAt: iso(ms), lat, lon, cog: 90, sog: 8 });

test("over twelve minutes the line ends at the vessel and the count follows the store, read by the minute", async () => {
  setLanguage("vi");
  const hours = 6;
  // One sample just inside the six-hour window, then one a minute until 30 s ago.
  const samples = [sample(T0 - hours * 3600e3 + 20e3, 11.5, 109.5)];
  for (let k = 7; k >= 1; k--) samples.push(sample(T0 - 30e3 - (k - 1) * 60e3, 12, 109 + (7 - k) * 0.002));
  const store = fakeStore(samples);
  const map = recordingMap();
  const track = createSelectedTrack(store.invoke, map.sink);
  let lon = 109.012;
  const live = (now) => ({ mmsi: MMSI, lat: 12, lon, positionAt: iso(now) });

  track.choose(MMSI, hours, { now: moment(T0), vessel: live(T0), fit: true });
  assert.equal(track.text(), "Đang xử lý…");
  await settle();
  assert.equal(track.text(), "8 điểm");
  assert.equal(map.last().fit, true);
  assert.deepEqual(map.last().points.at(-1), [12, 109.012]);

  let redrawsWithoutRead = 0;
  for (let now = T0 + 2000; now <= T0 + 12 * 60e3; now += 2000) {
    lon += 0.0001; // a report every 2 s
    const latest = Date.parse(samples.at(-1).sampledAt);
    if (now - latest >= 60e3) samples.push(sample(now, 12, lon)); // the store's minute rule
    const reads = store.calls.length;
    const draws = map.draws.length;
    track.follow(live(now), moment(now));
    await settle();
    if (store.calls.length === reads && map.draws.length > draws) redrawsWithoutRead += 1;
    assert.deepEqual(map.last().points.at(-1), [12, lon], "the line ends at the vessel at " + iso(now));
  }
  assert.ok(redrawsWithoutRead > 300);
  // The whole window once, then one short read per stored minute.
  assert.equal(store.calls.length, 1 + 12);
  for (const [, args] of store.calls.slice(1)) {
    assert.ok(Date.parse(args.to) - Date.parse(args.from) <= 90e3, args.from + " to " + args.to);
  }
  const end = T0 + 12 * 60e3;
  const inWindow = samples.filter((s) => Date.parse(s.sampledAt) >= end - hours * 3600e3);
  assert.equal(inWindow.length, 7 + 12);
  assert.equal(track.text(), "19 điểm");
  assert.equal(map.last().points.length, 19 + 1);
});

test("the line runs to the live position only when it is newer than the last sample and has moved", async () => {
  const store = fakeStore([sample(T0 - 120e3, 12, 109), sample(T0 - 60e3, 12, 109.01)]);
  const map = recordingMap();
  const track = createSelectedTrack(store.invoke, map.sink);
  track.choose(MMSI, 24, { now: moment(T0), vessel: null });
  await settle();
  assert.equal(map.last().points.length, 2);
  const draws = map.draws.length;
  // Not newer than the last sample: no tail, nothing drawn again.
  track.follow({ mmsi: MMSI, lat: 12.5, lon: 109.5, positionAt: iso(T0 - 60e3) }, moment(T0 + 2000));
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.01, positionAt: iso(T0) }, moment(T0 + 2000));
  assert.equal(map.draws.length, draws);
  // Newer and moved: drawn once, not again while it stands.
  const moved = { mmsi: MMSI, lat: 12, lon: 109.02, positionAt: iso(T0 + 2000) };
  track.follow(moved, moment(T0 + 4000));
  track.follow({ ...moved }, moment(T0 + 6000));
  assert.equal(map.draws.length, draws + 1);
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01], [12, 109.02]]);
  // The samples' list handed on as it was: the map keeps their line as drawn.
  const samplesLine = map.draws[draws - 1].samples;
  assert.equal(map.last().samples, samplesLine, "the same samples' list");
  // The vessel leaves the live picture: the stored line stays, without the tail.
  track.follow(null, moment(T0 + 8000));
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01]]);
  assert.equal(map.last().samples, samplesLine, "the same samples' list");
  assert.equal(store.calls.length, 1);
});

test("an answer for an earlier vessel or window is thrown away", async () => {
  const pending = [];
  const invoke = (command, args) => new Promise((resolve) => pending.push({ args, resolve }));
  const map = recordingMap();
  const track = createSelectedTrack(invoke, map.sink);
  track.choose(111, 24, { now: moment(T0) });
  track.choose(222, 6, { now: moment(T0) });
  pending[1].resolve([{ mmsi: 222, isOwn: true, samples: [sample(T0 - 60e3, 1, 2), sample(T0, 3, 4)] }]);
  await settle();
  pending[0].resolve([{ mmsi: 111, isOwn: false, samples: [sample(T0, 5, 6)] }]);
  await settle();
  assert.deepEqual(map.draws, [{ points: [[1, 2], [3, 4]], own: true, fit: false }]);
  assert.equal(track.text(), "2 điểm");
  // A catch-up read under way when the window changes.
  track.follow({ mmsi: 222, lat: 7, lon: 8, positionAt: iso(T0 + 60e3) }, moment(T0 + 60e3));
  assert.equal(pending.length, 3);
  assert.equal(pending[2].args.from, iso(T0));
  track.choose(222, 24, { now: moment(T0 + 61e3) });
  pending[2].resolve([{ mmsi: 222, isOwn: true, samples: [sample(T0 + 60e3, 7, 8)] }]);
  await settle();
  assert.equal(track.text(), "Đang xử lý…");
  track.drop();
  pending[3].resolve([]);
  await settle();
  assert.equal(track.text(), "");
});

test("a failed read shows the program's reason; the line stays and the next read restores the count", async () => {
  setLanguage("vi");
  let failWith = "database is locked";
  const samples = [sample(T0 - 60e3, 12, 109)];
  const store = fakeStore(samples);
  const invoke = (command, args) => (failWith ? Promise.reject(failWith) : store.invoke(command, args));
  const map = recordingMap();
  const track = createSelectedTrack(invoke, map.sink);
  track.choose(MMSI, 24, { now: moment(T0) });
  await settle();
  assert.equal(track.text(), "database is locked");
  assert.equal(map.draws.length, 0);
  // The next read, at the usual pace, starts from the window's beginning.
  failWith = null;
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.01, positionAt: iso(T0 + 30e3) }, moment(T0 + 30e3));
  await settle();
  assert.equal(track.text(), "1 điểm");
  samples.push(sample(T0 + 30e3, 12, 109.01));
  failWith = "disk I/O error";
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.02, positionAt: iso(T0 + 62e3) }, moment(T0 + 62e3));
  await settle();
  assert.equal(track.text(), "disk I/O error");
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.02]]);
  failWith = null;
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.03, positionAt: iso(T0 + 94e3) }, moment(T0 + 94e3));
  await settle();
  assert.equal(track.text(), "2 điểm");
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01], [12, 109.03]]);
});

test("one point is said in the singular; the count is of the samples stored, and one without a position or time is left off the line", async () => {
  const cases = [
    ["vi", [sample(T0, 1, 2)], "1 điểm", 1],
    ["en", [sample(T0, 1, 2)], "1 point", 1],
    ["en", [sample(T0 - 60e3, 1, 2), { sampledAt: iso(T0), lat: null, lon: 2 }, sample(T0, 3, 4)], "3 points", 2],
    ["en", [], "0 points", 0],
  ];
  for (const [language, samples, expected, drawn] of cases) {
    setLanguage(language);
    const map = recordingMap();
    const track = createSelectedTrack(fakeStore(samples).invoke, map.sink);
    track.choose(MMSI, 24, { now: moment(T0) });
    await settle();
    assert.equal(track.text(), expected, language + " " + samples.length);
    assert.equal(drawn ? map.last().points.length : map.draws.length, drawn, language + " " + samples.length);
  }
  // A time the page cannot read keeps the sample off the line (the program
  // writes none such).
  const invoke = async () => [{ mmsi: MMSI, isOwn: false, samples: [sample(T0 - 60e3, 1, 2), { sampledAt: "later", lat: 3, lon: 4 }, sample(T0, 5, 6)] }];
  const map = recordingMap();
  const track = createSelectedTrack(invoke, map.sink);
  track.choose(MMSI, 24, { now: moment(T0) });
  await settle();
  assert.deepEqual(map.last().points, [[1, 2], [5, 6]]);
  setLanguage("vi");
});

// A vessel reporting once a minute, its n-th sample at 10° N + n × 0.0001°,
// so that a point on the line tells which stored sample it is.
const HOUR = 3600e3;
const nthSample = (n, ms) => sample(ms, 10 + n * 1e-4, 109);
const nthOf = ([lat]) => Math.round((lat - 10) / 1e-4);

test("followed for days, the line keeps at most 1,500 samples thinned evenly by the program's rule, and the card counts the samples stored in the window", async () => {
  setLanguage("en");
  const cases = [
    // [what, hours of the window, hours the vessel has reported before the choice, hours followed, hours of a pause in the following]
    ["a vessel seen for days, three-day window", 72, 100, 80, null],
    ["a vessel that came a day ago, followed until the window is full and beyond", 72, 20, 90, null],
    ["a week's window, and the page hidden for thirty hours", 168, 200, 60, [20, 50]],
    ["a short window, never thinned", 6, 10, 12, null],
  ];
  for (const [what, hours, before, followed, pause] of cases) {
    const samples = [];
    const start = T0 - before * HOUR;
    for (let ms = start; ms <= T0; ms += 60e3) samples.push(nthSample(samples.length, ms));
    const store = fakeStore(samples);
    let drawn = null; // only the last line: days of lines would fill the memory
    const track = createSelectedTrack(store.invoke, { draw: (points, end) => { drawn = wholeLine(points, end); }, clear: () => { drawn = []; }, changed() {} });
    track.choose(MMSI, hours, { now: moment(T0), vessel: liveAt(T0) });
    await settle();
    await settle();
    let checked = 0;
    for (let now = T0 + 60e3; now <= T0 + followed * HOUR; now += 60e3) {
      samples.push(nthSample(samples.length, now));
      const hidden = pause && now > T0 + pause[0] * HOUR && now < T0 + pause[1] * HOUR;
      if (hidden) continue;
      const reads = store.calls.length;
      track.follow(liveAt(now + 30e3), moment(now + 30e3));
      await settle();
      await settle();
      if (store.calls.length === reads) continue;
      const at = what + ", " + (now - T0) / 60e3 + " min";
      const points = drawn;
      assert.deepEqual(points.at(-1), [9, 108], at + ": the line ends at the vessel");
      const line = points.slice(0, -1).map(nthOf);
      assert.ok(line.length <= 1500, at + ": " + line.length + " samples on the line");
      assert.equal(track.text(), store.count(now + 30e3 - hours * HOUR, now + 30e3) + " points", at + ": the count of the window");
      // Evenly thinned: every step from one sample to the next is of the
      // same length, give or take one stored sample, but the step to the
      // newest sample, which stays until the next comes.
      const steps = line.slice(1).map((n, i) => n - line[i]);
      const even = steps.slice(0, -1);
      assert.ok(Math.max(...even) - Math.min(...even) <= 1, at + ": steps " + Math.min(...even) + " to " + Math.max(...even));
      assert.ok(steps.at(-1) <= Math.max(...even) + 1, at + ": the newest sample");
      // From the window's start to the newest sample.
      const first = store.firstFrom(now + 30e3 - hours * HOUR);
      assert.ok(line[0] >= first && line[0] - first <= Math.max(...even), at + ": the line starts with the window");
      assert.equal(line.at(-1), samples.length - 1, at + ": the newest sample is on the line");
      checked += 1;
    }
    assert.ok(checked > (followed - (pause ? pause[1] - pause[0] : 0)) * 50, what + ": followed by the minute");
    // The whole window is read when the vessel is chosen, and again only
    // after the pause, when what was missed is more than one answer holds.
    const whole = store.calls.filter(([command, args]) => command === "load_tracks" && Date.parse(args.to) - Date.parse(args.from) > HOUR);
    assert.equal(whole.length, pause ? 2 : 1, what + ": reads of the whole window");
  }
  setLanguage("vi");
});

// A vessel reporting once a minute for 40 hours before T0, in a three-day
// window: 2,400 samples, which the program thins.
function thinnedVessel() {
  const samples = [];
  for (let ms = T0 - 40 * HOUR + 60e3; ms <= T0; ms += 60e3) samples.push(nthSample(samples.length, ms));
  return samples;
}
// The live vessel at the position (9° N, 108° E) that ends the line.
const liveAt = (ms) => ({ mmsi: MMSI, lat: 9, lon: 108, positionAt: iso(ms) });

// The vessel chosen at T0 in a window of `hours`, its first reads answered.
async function chosenAt(invoke, hours) {
  const map = recordingMap();
  const track = createSelectedTrack(invoke, map.sink);
  track.choose(MMSI, hours, { now: moment(T0), vessel: liveAt(T0) });
  await settle();
  await settle();
  return { map, track };
}

// Which read a call is: the window's summary, the whole window, the
// samples since the newest known, or those that left the window.
function readKind(command, args, now, hours) {
  if (command === "list_vessels") return "summary";
  const from = Date.parse(args.from);
  const to = Date.parse(args.to);
  if (to - from > HOUR) return "whole";
  return to === now ? "since" : "left";
}

test("a read that fails keeps the line as drawn and gives the program's reason; the next one restores the count", async () => {
  setLanguage("en");
  const hours = 72;
  const samples = thinnedVessel();
  const store = fakeStore(samples);
  let failing = null;
  let now = T0;
  const tried = [];
  const invoke = (command, args) => {
    tried.push(readKind(command, args, now, hours));
    return tried.at(-1) === failing ? Promise.reject("database is locked") : store.invoke(command, args);
  };
  const { map, track } = await chosenAt(invoke, hours);
  assert.equal(track.text(), "2400 points");
  // [the read that fails, minutes until the next follow]
  const cases = [["since", 1], ["left", 1], ["whole", 26 * 60], ["summary", 26 * 60]];
  for (const [kind, minutes] of cases) {
    for (let k = 0; k < minutes; k += 1) samples.push(nthSample(samples.length, now + (k + 1) * 60e3));
    now += minutes * 60e3;
    const clears = map.clears;
    failing = kind;
    track.follow(liveAt(now + 30e3), moment(now));
    // What stands once the live position has moved the line's end.
    const drawn = map.draws.length;
    const line = map.last().points;
    await settle();
    await settle();
    assert.equal(tried.at(-1), kind);
    assert.equal(track.text(), "database is locked", kind);
    assert.equal(map.clears, clears, kind + ": the line is not taken away");
    if (kind === "summary") {
      // The whole window was read and drawn before its count failed.
      assert.equal(map.draws.length, drawn + 1, kind);
    } else {
      assert.equal(map.draws.length, drawn, kind + ": nor drawn anew");
      assert.equal(map.last().points, line, kind);
    }
    failing = null;
    now += 30e3;
    track.follow(liveAt(now + 30e3), moment(now));
    await settle();
    await settle();
    assert.equal(track.text(), store.count(now - hours * HOUR, now) + " points", kind + ": read again");
  }
  setLanguage("vi");
});

test("closing the card while a read runs throws nothing, draws nothing and reads nothing more", async () => {
  const hours = 72;
  const thrown = [];
  const onThrow = (reason) => thrown.push(reason);
  process.on("unhandledRejection", onThrow);
  try {
    for (const kind of ["whole", "summary", "since", "left"]) {
      for (const outcome of ["answered", "failed"]) {
        const samples = thinnedVessel();
        const store = fakeStore(samples);
        let now = T0;
        let held = null;
        const invoke = (command, args) => {
          if (readKind(command, args, now, hours) !== kind || held || now === T0 && kind !== "whole" && kind !== "summary") return store.invoke(command, args);
          return new Promise((resolve, reject) => { held = () => (outcome === "answered" ? store.invoke(command, args).then(resolve) : reject("database is locked")); });
        };
        const { map, track } = await chosenAt(invoke, hours);
        if (!held) {
          samples.push(nthSample(samples.length, now + 60e3));
          now += 60e3;
          track.follow(liveAt(now + 30e3), moment(now));
          await settle();
        }
        assert.ok(held, kind + " " + outcome + ": the read is under way");
        track.drop();
        const drawn = map.draws.length;
        const clears = map.clears;
        const changes = map.changes;
        const reads = store.calls.length;
        held();
        await settle();
        await settle();
        assert.equal(map.draws.length, drawn, kind + " " + outcome);
        assert.equal(map.clears, clears, kind + " " + outcome);
        assert.equal(map.changes, changes, kind + " " + outcome + ": the card is not told anything");
        assert.equal(store.calls.length, reads + (outcome === "answered" ? 1 : 0), kind + " " + outcome + ": nothing more is read");
        assert.equal(track.text(), "", kind + " " + outcome);
      }
    }
    await settle();
    assert.deepEqual(thrown, []);
  } finally {
    process.off("unhandledRejection", onThrow);
  }
});

// A vessel that reported once a minute for `before` hours until T0.
function reportedFor(before) {
  const samples = [];
  for (let ms = T0 - before * HOUR + 60e3; ms <= T0; ms += 60e3) samples.push(nthSample(samples.length, ms));
  return samples;
}

test("while the vessel is silent the window slides all the same: the count and the line keep to it, and the fresh part is read only while it is not in the live answer", async () => {
  setLanguage("en");
  const cases = [
    // [what, hours of the window, hours reported before T0, reads each slide may make]
    ["a window holding every sample", 6, 10, []],
    ["a thinned window", 30, 40, ["left"]],
  ];
  for (const [what, hours, before, allowed] of cases) {
    const samples = reportedFor(before);
    const store = fakeStore(samples);
    let drawn = null;
    const track = createSelectedTrack(store.invoke, { draw: (points, end) => { drawn = wholeLine(points, end); }, clear: () => { drawn = []; }, changed() {} });
    // Its last report, the one stored last: no new sample is to come.
    const lastReport = { mmsi: MMSI, ...nthSample(samples.length - 1, T0), positionAt: iso(T0) };
    track.choose(MMSI, hours, { now: moment(T0), vessel: lastReport });
    await settle();
    await settle();
    let readsWhileListed = 0;
    for (let now = T0 + TRACK_CATCH_UP_MS; now <= T0 + 45 * 60e3; now += TRACK_CATCH_UP_MS) {
      const at = what + ", " + (now - T0) / 1e3 + " s";
      // Its record unchanged in the live answers for ten minutes, then gone
      // from them: a vessel left out of the answer may still report, and
      // what it may have added since the newest sample is read.
      const gone = now > T0 + 10 * 60e3;
      const reads = store.calls.length;
      track.follow(gone ? null : { ...lastReport }, moment(now));
      await settle();
      await settle();
      const kinds = store.calls.slice(reads).map(([command, args]) => readKind(command, args, now, hours));
      for (const kind of kinds) assert.ok(allowed.includes(kind) || (gone && kind === "since"), at + ": read " + kind);
      assert.equal(kinds.includes("since"), gone, at + ": the samples since the newest one read");
      if (!gone) readsWhileListed += kinds.length;
      const from = now - hours * HOUR;
      const count = store.count(from, now);
      assert.equal(track.text(), count + " points", at + ": the count of the window");
      const line = drawn.map(nthOf);
      const first = store.firstFrom(from);
      if (count <= 1500) {
        assert.deepEqual(line, Array.from({ length: count }, (_, i) => first + i), at + ": every sample in the window");
      } else {
        assert.ok(line.length <= 1500, at + ": " + line.length + " samples on the line");
        assert.ok(line[0] >= first && line[0] - first <= 2, at + ": the line starts with the window, at " + line[0] + " of " + first);
        assert.equal(line.at(-1), samples.length - 1, at + ": the newest sample is on the line");
      }
    }
    assert.equal(readsWhileListed > 0, allowed.length > 0, what + ": reads while its record stands unchanged");
  }
  setLanguage("vi");
});

test("a sample whose read failed is read once the vessel has fallen silent", async () => {
  setLanguage("en");
  const hours = 6;
  const samples = reportedFor(2);
  const store = fakeStore(samples);
  let failing = false;
  const invoke = (command, args) => (failing ? Promise.reject("database is locked") : store.invoke(command, args));
  const { track } = await chosenAt(invoke, hours);
  samples.push(nthSample(samples.length, T0 + 60e3));
  failing = true;
  track.follow(liveAt(T0 + 60e3), moment(T0 + 60e3));
  await settle();
  assert.equal(track.text(), "database is locked");
  failing = false;
  const now = T0 + 60e3 + TRACK_CATCH_UP_MS;
  track.follow(null, moment(now));
  await settle();
  assert.equal(track.text(), store.count(now - hours * HOUR, now) + " points");
  setLanguage("vi");
});

test("a catch-up read slower than the pace is not overlapped by the next one, so no sample is counted twice", async () => {
  setLanguage("en");
  const hours = 6;
  const samples = reportedFor(2);
  const store = fakeStore(samples);
  let holding = false;
  let release = null;
  const invoke = (command, args) => {
    // The first read after the choice is held, answered as the store was when asked.
    const answer = store.invoke(command, args);
    if (!holding) return answer;
    holding = false;
    return new Promise((resolve) => { release = () => resolve(answer); });
  };
  const { track } = await chosenAt(invoke, hours);
  const reported = liveAt(T0 + 60e3);
  samples.push(nthSample(samples.length, T0 + 60e3));
  const chosenReads = store.calls.length;
  holding = true;
  let now = T0 + 60e3;
  for (; now <= T0 + 60e3 + 3 * TRACK_CATCH_UP_MS; now += 2000) {
    track.follow({ ...reported }, moment(now));
    await settle();
  }
  assert.ok(release, "the read is held");
  assert.equal(store.calls.length, chosenReads + 1, "one read under way");
  release();
  await settle();
  await settle();
  assert.equal(track.text(), store.count(now - hours * HOUR, now) + " points");
  now += TRACK_CATCH_UP_MS;
  track.follow({ ...reported }, moment(now));
  await settle();
  assert.equal(track.text(), store.count(now - hours * HOUR, now) + " points");
  setLanguage("vi");
});

test("a catch-up answer at the program's limit has the window read whole, so the count is the store's", async () => {
  setLanguage("en");
  const hours = 6;
  const samples = reportedFor(2);
  const store = fakeStore(samples);
  const { track } = await chosenAt(store.invoke, hours);
  assert.equal(track.text(), "120 points");
  // The clock was set back: the store keeps a sample for every report
  // older than the vessel's latest one (stamped while the clock ran ahead,
  // after the window), here one every 2 s.
  const ahead = nthSample(0, T0 + 5 * HOUR);
  for (let ms = T0 + 2000; ms <= T0 + 1600 * 2000; ms += 2000) samples.push(nthSample(samples.length, ms));
  samples.push(ahead);
  const now = T0 + 1600 * 2000 + 1000;
  const reads = store.calls.length;
  track.follow(liveAt(now), moment(now));
  for (let k = 0; k < 4; k += 1) await settle();
  const since = store.calls[reads];
  assert.equal(since[1].from, iso(T0), "the samples since the newest known are read");
  assert.ok(
    store.calls.slice(reads + 1).some(([command, args]) => command === "load_tracks" && args.from === iso(now - hours * HOUR) && args.to === iso(now)),
    "then the window whole",
  );
  assert.equal(track.text(), store.count(now - hours * HOUR, now) + " points");
  assert.equal(track.text(), 120 + 1600 + " points");
  setLanguage("vi");
});

// A report received at `ms` kept as the store keeps it: a sample when the
// vessel has none yet, or when the whole seconds from its latest sample are
// 60 or more, or -1 or less (a report older than it, as after the clock was
// set back); in time order.
function storeReport(samples, ms) {
  const latest = samples.length ? Date.parse(samples.at(-1).sampledAt) : null;
  const seconds = latest === null ? null : Math.trunc((ms - latest) / 1000);
  if (seconds !== null && seconds >= 0 && seconds < 60) return;
  if (samples.some((s) => Date.parse(s.sampledAt) === ms)) return;
  const after = samples.findIndex((s) => Date.parse(s.sampledAt) > ms);
  samples.splice(after < 0 ? samples.length : after, 0, sample(ms, 9, 108));
}

test("catch-up reads keep their pace on the monotonic clock whatever is done to the machine's clock, and the count stays the store's", async () => {
  setLanguage("en");
  const cases = [
    // [what, hours of the window, hours reported before T0, in the live
    //  answer, the machine's clock stepped just after the sample of 5 min by,
    //  catch-ups from then on (at least, at most)]
    ["a line holding every sample, the clock set back an hour", 6, 10, true, -HOUR, [24, 51]],
    ["a thinned line, the clock set back an hour", 30, 40, true, -HOUR, [50, 51]],
    // The common correction, a few seconds: the sample stored just before
    // it lies beyond the window's end, and the next reports are stored as
    // samples older than it.
    ["a line holding every sample, the clock set back 4 s", 6, 10, true, -4000, [24, 51]],
    ["a thinned line, the clock set back 4 s", 30, 40, true, -4000, [50, 51]],
    ["a thinned line, the clock left alone", 30, 40, true, 0, [50, 51]],
    ["a line holding every sample, the clock set forward an hour", 6, 10, true, HOUR, [24, 51]],
    ["a vessel left out of the live answer (beyond the 2,000 newest)", 6, 10, false, 0, [50, 51]],
    ["a vessel never seen: no sample, not in the live answer", 6, 0, false, 0, [0, 0]],
  ];
  for (const [what, hours, before, listed, step, [atLeast, atMost]] of cases) {
    const samples = before ? reportedFor(before) : [];
    const store = fakeStore(samples);
    const track = createSelectedTrack(store.invoke, { draw() {}, clear() {}, changed() {} });
    // A vessel reporting every 2 s while it has reported before.
    let reportedAt = T0;
    const record = () => ({ mmsi: MMSI, lat: 9, lon: 108, positionAt: iso(reportedAt) });
    track.choose(MMSI, hours, { now: moment(T0), vessel: listed ? record() : null });
    for (let k = 0; k < 3; k += 1) await settle();
    let lastCatchUp = T0;
    let catchUps = 0;
    for (let mono = T0 + 2000; mono <= T0 + 30 * 60e3; mono += 2000) {
      const wall = mono + (mono > T0 + 5 * 60e3 ? step : 0);
      const now = { wallMs: wall, monotonicMs: mono };
      const at = what + ", " + (mono - T0) / 1e3 + " s";
      if (before) {
        reportedAt = wall;
        storeReport(samples, wall);
      }
      const reads = store.calls.length;
      track.follow(listed ? record() : null, now);
      for (let k = 0; k < 3; k += 1) await settle();
      if (store.calls.length === reads) continue;
      assert.ok(mono - lastCatchUp >= TRACK_CATCH_UP_MS, at + ": read " + (mono - lastCatchUp) / 1e3 + " s after the one before");
      lastCatchUp = mono;
      if (mono > T0 + 5 * 60e3) catchUps += 1;
      assert.equal(track.text(), store.count(wall - hours * HOUR, wall) + " points", at + ": the count of the window, as History has it");
    }
    assert.ok(catchUps >= atLeast && catchUps <= atMost, what + ": " + catchUps + " catch-ups in 25 min");
    const end = T0 + 30 * 60e3 + step;
    assert.equal(track.text(), store.count(end - hours * HOUR, end) + " points", what + ": the count at the end");
    const whole = store.calls.filter(([command, args]) => command === "load_tracks" && Date.parse(args.to) - Date.parse(args.from) === hours * HOUR);
    assert.equal(whole.length, step < 0 ? 2 : 1, what + ": reads of the whole window");
  }
  setLanguage("vi");
});
