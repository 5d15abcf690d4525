// A feed that stops must not look alive. The header says when no sentence
// has come for a minute, with the age of the newest report, and goes back
// to the count when sentences come again; the own vessel's speed and
// course read old, on its line above the list and on its card, once its
// fix is a minute older than the answer. Times are the program's: the
// links' last sentence and the vessels' position times.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage, LANGUAGES, t } from "../../dist/js/i18n.mjs";
import { normalizeLive } from "../../dist/js/live.mjs";
import { normalizeStatus } from "../../dist/js/links_status.mjs";

const byId = freshDocumentEachTest("vi");
const { liveChip, motionText } = await import("../../dist/js/freshness.mjs");
const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");

const NOW = Date.parse("2025-03-01T08:00:00.000Z");
const ago = (seconds) => new Date(NOW - seconds * 1000).toISOString();
const vessel = (mmsi, seconds, extra = {}) => ({
  mmsi, name: null, isOwn: false, shipClass: "class_a", lat: 12.2, lon: 109.2, sog: 5, cog: 90, heading: 90,
  positionAt: ago(seconds), ...extra,
});
const answer = (own, targets) => normalizeLive({ at: ago(0), own, targets });
const link = (state, lastSeconds, ratePerMin) => ({
  id: "udp:10110", kind: "udp", state, ratePerMin, lastMessageAt: lastSeconds === null ? null : ago(lastSeconds),
});
const status = (...links) => normalizeStatus({ links });

test("the header warns once no sentence has come for a minute, with the age of the newest report", () => {
  const own = vessel(0, 200, { name: "Tàu mình (GPS)", isOwn: true });
  const targets = [vessel(574000001, 300), vessel(574000002, 150)];
  const live = answer(own, targets);
  // [what, links' status, the page looking since (s ago), the header]
  const cases = [
    ["a link heard 30 s ago", status(link("listening", 30, 12)), 3600, "3 tàu · cập nhật", false],
    ["the last sentence 61 s ago", status(link("listening", 61, 1)), 3600, "3 tàu · không có dữ liệu mới · tin cuối 3 phút trước", true],
    ["a silent port beside one that hears", status(link("listening", null, 0), link("listening", 5, 30)), 3600, "3 tàu · cập nhật", false],
    ["nothing ever heard, the page just opened", status(link("listening", null, 0)), 30, "3 tàu · cập nhật", false],
    ["nothing ever heard for a minute", status(link("listening", null, 0)), 61, "3 tàu · không có dữ liệu mới · tin cuối 3 phút trước", true],
    // While the links cannot be read, the newest report stands in.
    ["no links' status, the newest report 150 s old", null, 3600, "3 tàu · không có dữ liệu mới · tin cuối 3 phút trước", true],
  ];
  // The feed back, the links' status not read again yet: the new report is
  // what was heard, never "no new data, last report 0 s ago".
  const back = answer(own, [...targets, vessel(574000003, 0)]);
  const stale = liveChip({ live: back, links: status(link("listening", 300, 0)), watchingSinceMs: NOW - 3600000, nowMs: NOW });
  assert.equal(stale.className, "chip chip-on", stale.text);
  for (const [what, links, watching, text, quiet] of cases) {
    const chip = liveChip({ live, links, watchingSinceMs: NOW - watching * 1000, nowMs: NOW });
    assert.ok(chip.text.startsWith(text), what + ": " + chip.text);
    assert.equal(chip.className, quiet ? "chip chip-warn" : "chip chip-on", what);
  }
  const fresh = answer(vessel(0, 20), []);
  assert.equal(liveChip({ live: fresh, links: null, watchingSinceMs: NOW - 3600000, nowMs: NOW }).className, "chip chip-on",
    "the links unknown, a report 20 s old");

  const empty = answer(null, []);
  const quiet = liveChip({ live: empty, links: status(link("listening", 400, 0)), watchingSinceMs: NOW, nowMs: NOW });
  assert.equal(quiet.text, "0 tàu · không có dữ liệu mới");
  setLanguage("en");
  const chip = liveChip({ live, links: status(link("listening", 90, 0)), watchingSinceMs: NOW, nowMs: NOW });
  assert.equal(chip.text, "3 vessels · no new data · last report 3 min ago");
});

test("the own vessel's speed and course read old on its line once its fix is over a minute old", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const line = () => byId("own-vessel").children[1];
  const motion = () => line().children[2];
  panel.showLive(answer(vessel(574110001, 59, { isOwn: true }), []));
  assert.equal(line().textContent, "12°12.000′N 109°12.000′E · 5.0 hl/g · 90° · 59 giây trước");
  assert.doesNotMatch(motion().className, /stale/);
  panel.showLive(answer(vessel(574110001, 61, { isOwn: true }), []));
  assert.equal(line().textContent, "12°12.000′N 109°12.000′E · 5.0 hl/g · 90° (cũ) · 1 phút trước");
  assert.match(motion().className, /stale/);
  assert.match(line().children[4].className, /stale/, "its age too");
  // A fix without a readable time is not vouched for.
  panel.showLive(answer(vessel(574110001, 0, { isOwn: true, positionAt: "not a time" }), []));
  assert.match(motion().textContent, /\(cũ\)$/);
});

test("the card marks the own vessel's speed, course and heading old, another vessel's never", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const options = { hours: 24, trackText: "", onHours() {}, onClose() {}, onCentre() {} };
  const own = vessel(574110001, 600, { isOwn: true });
  const other = vessel(574000001, 600); // a class A at anchor reports every 3 minutes
  const live = answer(own, [other]);
  panel.showLive(live);
  const facts = () => {
    const list = byId("selected-vessel").children[1].children;
    const found = {};
    for (let i = 0; i < list.length; i += 2) found[list[i].textContent] = [list[i + 1].textContent, list[i + 1].className];
    return found;
  };
  panel.showSelected(own.mmsi, own, options);
  assert.deepEqual(facts()["Tốc độ · hướng đi"], ["5.0 hl/g · 90° (cũ)", "stale"]);
  assert.deepEqual(facts()["Hướng mũi tàu"], ["90° (cũ)", "stale"]);
  panel.showSelected(other.mmsi, other, options);
  assert.deepEqual(facts()["Tốc độ · hướng đi"], ["5.0 hl/g · 90°", ""]);
  const fresh = { ...own, positionAt: ago(2) };
  panel.showLive(answer(fresh, [other]));
  panel.showSelected(own.mmsi, fresh, options);
  assert.deepEqual(facts()["Tốc độ · hướng đi"], ["5.0 hl/g · 90°", ""], "a fresh fix");
});

test("every language marks old figures with a word of its own around them", () => {
  const words = new Set();
  for (const language of LANGUAGES) {
    setLanguage(language);
    const marked = motionText("5.0 " + t("unit.kn") + " · 90°", true);
    assert.ok(marked.includes("5.0 " + t("unit.kn") + " · 90°") && marked.length > ("5.0 " + t("unit.kn") + " · 90°").length, language);
    assert.equal(motionText("90°", false), "90°");
    words.add(marked.replace("5.0 " + t("unit.kn") + " · 90°", ""));
  }
  assert.equal(words.size, LANGUAGES.length);
});
