// A chosen vessel is shown where the eye is: picked in the list or on the
// map it is brought into the part of the map its card leaves free; picked
// in the history, its track is read and the map fits it beside the card.
// The card follows the live answers, and closing it drops the track.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { createVesselChoice } from "../../dist/js/vessel_choice.mjs";

setLanguage("en");

const NOW = Date.parse("2025-03-01T10:00:00.000Z");
const settle = () => new Promise((resolve) => setImmediate(resolve));
const CARD = { left: 440, top: 120, right: 760, bottom: 420 };

const vessel = (mmsi, extra = {}) => ({
  mmsi, name: "KH " + mmsi, isOwn: false, shipClass: "class_a", lat: 12.3, lon: 109.4, sog: 6, cog: 45, heading: 45,
  positionAt: new Date(NOW - 5000).toISOString(), ...extra,
});
const answer = (targets) => ({ at: new Date(NOW).toISOString(), own: null, targets });

function stage() {
  const seen = { map: [], cards: [], panels: [] };
  const record = (name) => (...args) => seen.map.push([name, ...args]);
  const mapView = {
    select: record("select"),
    showVessels: () => {},
    reveal: record("reveal"),
    focus: record("focus"),
    fit: record("fit"),
    showTrack: record("showTrack"),
    clearTrack: record("clearTrack"),
  };
  const vessels = {
    showSelected: (mmsi, live, options) => seen.cards.push({ mmsi, live, options }),
    cardBox: () => CARD,
  };
  const samples = [
    { sampledAt: new Date(NOW - 120000).toISOString(), lat: 12.1, lon: 109.2, cog: 45, sog: 6 },
    { sampledAt: new Date(NOW - 60000).toISOString(), lat: 12.2, lon: 109.3, cog: 45, sog: 6 },
  ];
  const invoke = async (command, args) => {
    assert.equal(command, "load_tracks");
    return [{ mmsi: args.mmsi[0], name: null, isOwn: false, samples }];
  };
  const choice = createVesselChoice(invoke, { mapView, vessels, showPanel: () => seen.panels.push("vessels"), now: () => NOW });
  const calls = (name) => seen.map.filter(([called]) => called === name).map(([, ...args]) => args);
  return { choice, seen, calls };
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

test("the card follows the live answers; its buttons centre the vessel and close the card", async () => {
  const { choice, seen, calls } = stage();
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
  assert.ok(calls("clearTrack").length > 0, "the track goes with the card");
  assert.deepEqual(calls("select").at(-1), [null]);
});
