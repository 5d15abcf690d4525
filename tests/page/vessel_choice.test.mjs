// A chosen vessel is shown where the eye is: picked in the list or on the
// map it is brought into the part of the map its card leaves free; picked
// in the history, its track over the history's hours is read and the map
// fits it beside the card. The card and the track follow the live answers,
// the hours picked on the card are kept, and closing the card drops the
// track.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { createVesselChoice } from "../../dist/js/vessel_choice.mjs";
import { CARD, NOW, answer, iso, settle, trackSample, vessel, vesselStage } from "./vessel_stage.mjs";

setLanguage("en");

function stage() {
  const s = vesselStage();
  const choice = createVesselChoice(s.invoke, { mapView: s.mapView, vessels: s.vessels, showPanel: () => s.showPanel("vessels"), clocks: s.clocks });
  return { ...s, choice };
}

test("a vessel picked in the list or on the map is brought into view beside its card", async () => {
  const { choice, seen, calls } = stage();
  choice.follow(answer([vessel(574000001), vessel(574000002, { lat: null, lon: null })]));
  choice.select(574000001);
  assert.deepEqual(seen.panels, ["vessels"]);
  assert.deepEqual(calls("select"), [[574000001]]);
  assert.deepEqual(calls("reveal"), [[12.3, 109.4, CARD]], "into the part of the map the card leaves free");
  await settle();
  assert.equal(calls("fit").length, 0, "the zoom the skipper chose stays");
  assert.equal(calls("showTrack").length, 1);
  assert.equal(seen.cards.at(-1).mmsi, 574000001);
  assert.match(seen.cards.at(-1).options.trackText, /2/);

  // One without a position is not looked for.
  choice.select(574000002);
  assert.equal(calls("reveal").length, 1);
});

test("a vessel picked in the history is shown by its track, fitted beside the card", async () => {
  const { choice, calls } = stage();
  choice.follow(answer([vessel(574000001)]));
  choice.select(574000001, 24, true);
  assert.equal(calls("reveal").length, 0);
  await settle();
  assert.deepEqual(calls("fit"), [[[[12.1, 109.2], [12.2, 109.3], [12.3, 109.4]], CARD]]);
});

test("the card's time window: the history's hours, the default from the list, and hours picked on the card are kept", async () => {
  const cases = [
    // [what, hours handed in by the history (none from the list), hours picked on the card]
    ["from the list", undefined, 6],
    ["from the history, a week", 168, 72],
    ["from the history, six hours", 6, 24],
  ];
  for (const [what, hours, picked] of cases) {
    const { choice, seen, hoursOf, pass, samples } = stage();
    choice.follow(answer([vessel(574000001)]));
    choice.select(574000001, hours, hours !== undefined);
    await settle();
    const first = hours ?? 24;
    assert.equal(hoursOf(seen.reads.at(-1)), first, what + ": the window read");
    assert.equal(seen.cards.at(-1).options.hours, first, what + ": the card's window");
    seen.cards.at(-1).options.onHours(picked);
    await settle();
    assert.equal(hoursOf(seen.reads.at(-1)), picked, what + ": the window picked is read");
    // The card drawn again with the next answers, and the track read on,
    // keep the hours picked.
    pass(90e3);
    samples.push(trackSample(NOW + 60e3, 12.4, 109.5));
    choice.follow(answer([vessel(574000001, { lat: 12.4, lon: 109.5, positionAt: iso(NOW + 85e3) })]));
    choice.render();
    await settle();
    assert.equal(seen.cards.at(-1).options.hours, picked, what + ": the card's window after");
    assert.equal(seen.cards.at(-1).options.trackText, "3 points", what);
    assert.ok(seen.reads.length >= 3, what + ": read on");
  }
});

test("the track follows the vessel: the line runs on to each live position and takes the samples the store adds", async () => {
  const { choice, seen, drawnTrack, pass, samples, wallMs } = stage();
  let lon = 109.4;
  const here = () => vessel(574000001, { lon, positionAt: iso(wallMs()) });
  choice.follow(answer([here()]));
  choice.select(574000001);
  await settle();
  for (let k = 1; k <= 90; k += 1) {
    pass(2000);
    lon += 0.001;
    if (k % 30 === 0) samples.push(trackSample(wallMs(), 12.3, lon)); // the store's one a minute
    choice.follow(answer([here()]));
    await settle();
    assert.deepEqual(drawnTrack().at(-1), [12.3, lon], "the line ends at the vessel after " + 2 * k + " s");
  }
  assert.equal(seen.cards.at(-1).options.trackText, "5 points");
  assert.ok(seen.reads.slice(1).every((args) => Date.parse(args.from) >= NOW - 60e3), "only the samples since the newest one are read");
});

test("the card follows the live answers; its buttons centre the vessel and close the card, which takes the track with it", async () => {
  const { choice, seen, calls, mapCalls, pass, samples } = stage();
  choice.follow(answer([vessel(574000001)]));
  choice.select(574000001);
  await settle();
  choice.follow(answer([vessel(574000001, { lat: 12.35, lon: 109.45 })]));
  const card = seen.cards.at(-1);
  assert.equal(card.live.lat, 12.35);
  card.options.onCentre();
  assert.deepEqual(calls("focus").at(-1), [12.35, 109.45, null, CARD]);
  card.options.onClose();
  assert.equal(seen.cards.at(-1).mmsi, null);
  assert.equal(mapCalls().lastIndexOf("clearTrack") > mapCalls().lastIndexOf("showTrack"), true, "the track goes with the card");
  assert.deepEqual(calls("select").at(-1), [null]);
  // Nothing more is read or drawn for it.
  const reads = seen.reads.length;
  const drawn = calls("showTrack").length;
  pass(120e3);
  samples.push(trackSample(NOW + 60e3, 12.4, 109.5));
  choice.follow(answer([vessel(574000001, { lat: 12.4, lon: 109.5, positionAt: iso(NOW + 118e3) })]));
  await settle();
  assert.equal(seen.reads.length, reads);
  assert.equal(calls("showTrack").length, drawn);
});
