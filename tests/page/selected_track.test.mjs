// The chosen vessel's track follows the vessel: the line runs on to each new
// live position without a read, the samples the store adds once a minute
// are read from the last known one on (never the whole window again), the
// count matches the store's, the window moves with the time, and a late
// answer for an earlier choice is thrown away.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { createSelectedTrack } from "../../dist/js/selected_track.mjs";

const MMSI = 574000123;
const T0 = Date.parse("2025-03-01T10:00:00.000Z");
const iso = (ms) => new Date(ms).toISOString();
const settle = () => new Promise((resolve) => setImmediate(resolve));

// One vessel's samples as the store keeps them, answered by window as
// load_tracks answers (both bounds included), with every call recorded.
function fakeStore(samples) {
  const calls = [];
  const invoke = async (command, args) => {
    calls.push([command, args]);
    assert.equal(command, "load_tracks");
    const from = Date.parse(args.from);
    const to = Date.parse(args.to);
    const inWindow = samples.filter((s) => Date.parse(s.sampledAt) >= from && Date.parse(s.sampledAt) <= to);
    return inWindow.length ? [{ mmsi: MMSI, name: "KH 97777 TS", isOwn: false, samples: inWindow }] : [];
  };
  return { calls, invoke, samples };
}

function recordingMap() {
  const map = { draws: [], clears: 0, changes: 0 };
  map.sink = {
    draw: (points, own, fit) => map.draws.push({ points, own, fit }),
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

  track.choose(MMSI, hours, { nowMs: T0, vessel: live(T0), fit: true });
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
    track.follow(live(now), now);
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
  track.choose(MMSI, 24, { nowMs: T0, vessel: null });
  await settle();
  assert.equal(map.last().points.length, 2);
  const draws = map.draws.length;
  // Not newer than the last sample: no tail, nothing drawn again.
  track.follow({ mmsi: MMSI, lat: 12.5, lon: 109.5, positionAt: iso(T0 - 60e3) }, T0 + 2000);
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.01, positionAt: iso(T0) }, T0 + 2000);
  assert.equal(map.draws.length, draws);
  // Newer and moved: drawn once, not again while it stands.
  const moved = { mmsi: MMSI, lat: 12, lon: 109.02, positionAt: iso(T0 + 2000) };
  track.follow(moved, T0 + 4000);
  track.follow({ ...moved }, T0 + 6000);
  assert.equal(map.draws.length, draws + 1);
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01], [12, 109.02]]);
  // The vessel leaves the live picture: the stored line stays, without the tail.
  track.follow(null, T0 + 8000);
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01]]);
  assert.equal(store.calls.length, 1);
});

test("an answer for an earlier vessel or window is thrown away", async () => {
  const pending = [];
  const invoke = (command, args) => new Promise((resolve) => pending.push({ args, resolve }));
  const map = recordingMap();
  const track = createSelectedTrack(invoke, map.sink);
  track.choose(111, 24, { nowMs: T0 });
  track.choose(222, 6, { nowMs: T0 });
  pending[1].resolve([{ mmsi: 222, isOwn: true, samples: [sample(T0 - 60e3, 1, 2), sample(T0, 3, 4)] }]);
  await settle();
  pending[0].resolve([{ mmsi: 111, isOwn: false, samples: [sample(T0, 5, 6)] }]);
  await settle();
  assert.deepEqual(map.draws, [{ points: [[1, 2], [3, 4]], own: true, fit: false }]);
  assert.equal(track.text(), "2 điểm");
  // A catch-up read under way when the window changes.
  track.follow({ mmsi: 222, lat: 7, lon: 8, positionAt: iso(T0 + 60e3) }, T0 + 60e3);
  assert.equal(pending.length, 3);
  assert.equal(pending[2].args.from, iso(T0));
  track.choose(222, 24, { nowMs: T0 + 61e3 });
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
  track.choose(MMSI, 24, { nowMs: T0 });
  await settle();
  assert.equal(track.text(), "database is locked");
  assert.equal(map.draws.length, 0);
  // The next read, at the usual pace, starts from the window's beginning.
  failWith = null;
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.01, positionAt: iso(T0 + 30e3) }, T0 + 30e3);
  await settle();
  assert.equal(track.text(), "1 điểm");
  samples.push(sample(T0 + 30e3, 12, 109.01));
  failWith = "disk I/O error";
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.02, positionAt: iso(T0 + 62e3) }, T0 + 62e3);
  await settle();
  assert.equal(track.text(), "disk I/O error");
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.02]]);
  failWith = null;
  track.follow({ mmsi: MMSI, lat: 12, lon: 109.03, positionAt: iso(T0 + 94e3) }, T0 + 94e3);
  await settle();
  assert.equal(track.text(), "2 điểm");
  assert.deepEqual(map.last().points, [[12, 109], [12, 109.01], [12, 109.03]]);
});

test("one point is said in the singular; samples without a position or time are left out", async () => {
  const cases = [
    ["vi", [sample(T0, 1, 2)], "1 điểm"],
    ["en", [sample(T0, 1, 2)], "1 point"],
    ["en", [sample(T0 - 60e3, 1, 2), { sampledAt: iso(T0), lat: null, lon: 2 }, { sampledAt: "later", lat: 3, lon: 4 }, sample(T0, 3, 4)], "2 points"],
    ["en", [], "0 points"],
  ];
  for (const [language, samples, expected] of cases) {
    setLanguage(language);
    const track = createSelectedTrack(fakeStore(samples).invoke, recordingMap().sink);
    track.choose(MMSI, 24, { nowMs: T0 });
    await settle();
    assert.equal(track.text(), expected, language + " " + samples.length);
  }
  setLanguage("vi");
});
