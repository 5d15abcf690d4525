// The chosen vessel's track as the map draws it (map_view.mjs, through the
// vessel choice, on a Leaflet whose shapes hold their points): the
// samples' line with its start circle, and the stretch from the last
// sample on to the live position, both in the track's look. A move of the
// vessel sets the stretch again and leaves the samples' line as drawn (so
// it leaves no new line of up to 1,500 points behind); a sample read joins
// the line and the stretch starts from it; another vessel chosen replaces
// the whole track; closing the card takes both lines and the start away.
import test from "node:test";
import assert from "node:assert/strict";
import { FakeElement, installDocument } from "./fake_dom.mjs";
import { mapViewLeaflet } from "./fake_leaflet.mjs";
import { HOUR, NOW, answer, iso, settle, trackSample, vessel, vesselStage } from "./vessel_stage.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { createMapView } from "../../dist/js/map_view.mjs";
import { createVesselChoice } from "../../dist/js/vessel_choice.mjs";

const A = 574000001;
const B = 574000002;
const OWN = 574110001;

function stage() {
  setLanguage("en");
  installDocument();
  const s = vesselStage();
  // Each vessel's samples, oldest first.
  const samples = new Map([
    [A, [trackSample(NOW - 120e3, 12.1, 109.2), trackSample(NOW - 60e3, 12.2, 109.3)]],
    [B, [trackSample(NOW - 180e3, 11, 108), trackSample(NOW - 120e3, 11.1, 108.1), trackSample(NOW - 60e3, 11.2, 108.2)]],
    [OWN, [trackSample(NOW - 120e3, 10, 107), trackSample(NOW - 60e3, 10.1, 107.1)]],
  ]);
  const invoke = async (command, args) => {
    assert.equal(command, "load_tracks");
    const [mmsi] = args.mmsi;
    const from = Date.parse(args.from);
    const to = Date.parse(args.to);
    const found = samples.get(mmsi).filter((s) => Date.parse(s.sampledAt) >= from && Date.parse(s.sampledAt) <= to);
    return found.length ? [{ mmsi, name: null, isOwn: mmsi === OWN, samples: found }] : [];
  };
  const { L, groups } = mapViewLeaflet();
  const mapView = createMapView(new FakeElement("div"), {
    L, land: { level: () => new Promise(() => {}) }, onVesselClick() {}, onMapClick() {}, onError: (e) => assert.fail(String(e)),
  });
  const choice = createVesselChoice(invoke, { mapView, vessels: s.vessels, showPanel() {}, clocks: s.clocks });
  // The track's layers on the map, in the order drawn (the last on top).
  const track = () => {
    const layers = groups.flatMap((group) => [...group.layers]).filter((layer) => /track/.test(layer.options.className));
    const lines = layers.filter((layer) => layer.kind === "polyline");
    const starts = layers.filter((layer) => layer.kind === "circleMarker");
    return { layers, lines, starts };
  };
  return { ...s, samples, choice, track };
}

// The track drawn as it was before it came in two lines: the samples' line
// and the stretch on to `live` (when given), in `className`, weight 3,
// joined at the last sample, with the start circle on top at the first.
function assertTrack({ layers, lines, starts }, points, live, className, what) {
  assert.equal(lines.length, live ? 2 : 1, what + ": the lines");
  assert.deepEqual(lines[0].points(), points, what + ": the samples' line");
  if (live) assert.deepEqual(lines[1].points(), [points.at(-1), live], what + ": on from the last sample to the vessel");
  for (const line of lines) assert.deepEqual(line.options, { className, weight: 3 }, what);
  assert.equal(starts.length, 1, what + ": one start");
  assert.deepEqual(starts[0].points(), [points[0]], what + ": the start");
  assert.deepEqual(starts[0].options, { radius: 4, className: "track-start" }, what);
  assert.equal(layers.at(-1), starts[0], what + ": the start over the lines");
}

test("a move of the vessel sets only the stretch to it; a sample read joins the line, the window's slide takes its first one; the vessel gone takes the stretch", async () => {
  const { choice, track, samples, pass, wallMs } = stage();
  // A six-hour window, its first sample about to leave it.
  samples.get(A).unshift(trackSample(NOW - 6 * HOUR + 50e3, 12, 109.1));
  let lon = 109.4;
  const here = () => vessel(A, { lat: 12.3, lon, positionAt: iso(wallMs()) });
  choice.follow(answer([here()]));
  choice.select(A, 6);
  await settle();
  const stored = [[12, 109.1], [12.1, 109.2], [12.2, 109.3]];
  assertTrack(track(), stored, [12.3, lon], "track", "chosen");
  const [line] = track().lines;
  const drawn = line._latlngs;
  let joined = null;
  // A report every 2 s; the store's sample of the one at 50 s is read at
  // 60 s, when the vessel has moved on, and the first sample leaves the
  // window.
  for (let k = 1; k <= 35; k += 1) {
    pass(2000);
    lon += 0.001;
    if (k === 25) {
      joined = [12.3, lon];
      samples.get(A).push(trackSample(wallMs(), ...joined));
    }
    choice.follow(answer([here()]));
    await settle();
    if (k < 30) {
      assertTrack(track(), stored, [12.3, lon], "track", "moved " + k + " times");
      assert.equal(track().lines[0], line, "the samples' line is kept");
      assert.equal(line._latlngs, drawn, "and its points are not set again");
    }
  }
  const slid = [...stored.slice(1), joined];
  assertTrack(track(), slid, [12.3, lon], "track", "a sample read, the first one gone");
  choice.follow(answer([]));
  assertTrack(track(), slid, null, "track", "the vessel gone from the live answer");
});

test("another vessel chosen replaces the whole track, in its own look; closing the card takes it all away, and a choice after draws it anew", async () => {
  const { choice, track, seen } = stage();
  const live = answer([vessel(A), vessel(B, { lat: 11.3, lon: 108.3 })], vessel(OWN, { isOwn: true, lat: 10.2, lon: 107.2 }));
  choice.follow(live);
  choice.select(A);
  await settle();
  assertTrack(track(), [[12.1, 109.2], [12.2, 109.3]], [12.3, 109.4], "track", "the first vessel");
  // [what, vessel, its samples' line, its live position, the look]
  const cases = [
    ["another vessel", B, [[11, 108], [11.1, 108.1], [11.2, 108.2]], [11.3, 108.3], "track"],
    ["the own vessel", OWN, [[10, 107], [10.1, 107.1]], [10.2, 107.2], "track track-own"],
    ["back to the first", A, [[12.1, 109.2], [12.2, 109.3]], [12.3, 109.4], "track"],
  ];
  for (const [what, mmsi, points, end, look] of cases) {
    choice.select(mmsi);
    await settle();
    assertTrack(track(), points, end, look, what);
  }
  seen.cards.at(-1).options.onClose();
  assert.deepEqual(track().layers, [], "closed");
  choice.select(B);
  await settle();
  assertTrack(track(), cases[0][2], cases[0][3], "track", "chosen again after the close");
});
