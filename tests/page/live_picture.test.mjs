// The live picture as the page wires it: each answer passes through the
// freshness holder before the list, the map and the card show it, so a
// step of the machine's clock makes no old report new; the header's chip
// hears the links' status; the vessel chosen in the list, on the map or in
// the history brings its panel forward, follows the answers, is drawn
// again in a new language, and goes when the history is cleared.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { normalizeLive } from "../../dist/js/live.mjs";
import { normalizeStatus } from "../../dist/js/links_status.mjs";
import { ownFixIsOld } from "../../dist/js/freshness.mjs";
import { createLivePicture } from "../../dist/js/live_picture.mjs";
import { CARD, HOUR, answer, iso, settle, vessel, vesselStage } from "./vessel_stage.mjs";

const byId = freshDocumentEachTest("vi");

function stage() {
  const s = vesselStage();
  const picture = createLivePicture(s.invoke, { mapView: s.mapView, vessels: s.vessels, showPanel: s.showPanel, clocks: s.clocks });
  const chip = () => [byId("live-chip").textContent, byId("live-chip").className];
  return { ...s, picture, chip };
}

const OWN = 574110001;
const linksHeard = (ms) => normalizeStatus({ links: [{ id: "udp:10110", kind: "udp", state: "listening", ratePerMin: 12, lastMessageAt: iso(ms) }] });

test("each answer passes through the freshness holder: after the clock is set back, a feed that stops reads quiet and the own fix old, in the header, the list and on the map", () => {
  const { picture, seen, chip, calls, pass, stepClock, wallMs } = stage();
  let ownAt = wallMs();
  const poll = () => picture.show(normalizeLive(answer([], vessel(OWN, { isOwn: true, positionAt: iso(ownAt) }), wallMs())));
  for (let k = 0; k < 60; k += 1) {
    pass(2000);
    ownAt = wallMs();
    poll();
  }
  assert.equal(chip()[1], "chip chip-on");
  stepClock(-HOUR);
  for (let k = 0; k < 31; k += 1) {
    pass(2000);
    poll();
  }
  assert.deepEqual(chip(), ["1 tàu · không có dữ liệu mới · tin cuối 1 phút trước", "chip chip-warn"]);
  const listed = seen.lists.at(-1);
  assert.equal(ownFixIsOld(listed, listed.own), true, "the own fix on the list");
  assert.equal(calls("showVessels").at(-1)[0], listed, "the map is given the same answer");
});

test("the header's chip hears the links: sentences heard keep it live while every report is old; unread, the newest report stands in; a failed poll says so", () => {
  const { picture, seen, chip, wallMs } = stage();
  const old = normalizeLive(answer([vessel(574000001, { positionAt: iso(wallMs() - 300e3) })]));
  picture.show(old);
  picture.showLinks(linksHeard(wallMs() - 5000));
  assert.match(chip()[0], /^1 tàu · cập nhật /, "sentences that place no vessel still come");
  assert.equal(chip()[1], "chip chip-on");
  picture.showLinks(linksHeard(wallMs() - 90e3));
  assert.equal(chip()[1], "chip chip-warn", "no sentence for 90 s");
  picture.showLinks(null);
  assert.deepEqual(chip(), ["1 tàu · không có dữ liệu mới · tin cuối 5 phút trước", "chip chip-warn"], "the links not read");
  picture.unavailable("database is locked");
  assert.deepEqual(chip(), ["Chưa có dữ liệu AIS", "chip chip-off"]);
  assert.equal(seen.lists.at(-1), "database is locked");
  picture.showLinks(linksHeard(wallMs()));
  picture.show(old);
  assert.equal(chip()[1], "chip chip-on", "back");
});

test("a vessel chosen brings the vessels panel forward; its card follows the answers, is drawn again in a new language, and goes with the history; one from the history is fitted over its hours", async () => {
  const { picture, seen, calls, mapCalls, chip, hoursOf, drawnTrack } = stage();
  picture.show(normalizeLive(answer([vessel(574000001), vessel(574000002)])));
  picture.select(574000001);
  assert.deepEqual(seen.panels, ["vessels"]);
  assert.deepEqual(calls("reveal"), [[12.3, 109.4, CARD]]);
  await settle();
  assert.equal(seen.cards.at(-1).options.trackText, "2 điểm");
  picture.show(normalizeLive(answer([vessel(574000001, { lat: 12.35, lon: 109.45 }), vessel(574000002)])));
  assert.equal(seen.cards.at(-1).live.lat, 12.35, "the card follows");
  assert.deepEqual(drawnTrack().at(-1), [12.35, 109.45], "so does the track");

  const cards = seen.cards.length;
  const lists = seen.lists.length;
  setLanguage("en");
  picture.rerender();
  assert.equal(seen.cards.length, cards + 1);
  assert.equal(seen.cards.at(-1).options.trackText, "2 points", "the card in the new language");
  assert.equal(seen.lists.length, lists + 1, "the list too");
  assert.match(chip()[0], /^2 vessels · /, "and the header");

  picture.showTrack(574000002, 72);
  assert.deepEqual(seen.panels, ["vessels", "vessels"]);
  await settle();
  assert.equal(hoursOf(seen.reads.at(-1)), 72, "the history's hours");
  assert.equal(seen.cards.at(-1).options.hours, 72);
  assert.deepEqual(calls("fit"), [[[[12.1, 109.2], [12.2, 109.3], [12.3, 109.4]], CARD]], "the track fitted beside the card");

  picture.historyCleared();
  assert.equal(seen.cards.at(-1).mmsi, null, "no card");
  assert.deepEqual(calls("select").at(-1), [null]);
  assert.ok(mapCalls().lastIndexOf("clearTrack") > mapCalls().lastIndexOf("showTrack"), "no track");
});
