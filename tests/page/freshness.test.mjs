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
const { createFreshness, liveChip, motionText, ownFixIsOld } = await import("../../dist/js/freshness.mjs");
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

// While the links' status is not read yet, the newest report is all that
// tells of the feed: a page opened onto reports minutes old is not given a
// minute of its own to find that out.
test("a page just opened warns at once when the newest report is old and the links are not read yet", () => {
  const live = answer(vessel(0, 200, { isOwn: true }), [vessel(574000001, 150)]);
  for (const watching of [0, 30]) {
    const chip = liveChip({ live, links: null, watchingSinceMs: NOW - watching * 1000, nowMs: NOW });
    assert.equal(chip.className, "chip chip-warn", "looking for " + watching + " s: " + chip.text);
  }
  const fresh = answer(vessel(0, 30, { isOwn: true }), []);
  assert.equal(liveChip({ live: fresh, links: null, watchingSinceMs: NOW, nowMs: NOW }).className, "chip chip-on");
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

// A page over a feed on a machine whose clock can be stepped. Each second
// both clocks move on and the page reads an answer stamped with the
// machine's clock, as it polls; while the feed is heard the own vessel's
// fix and the link's last sentence take that clock's time. A step moves
// the machine's clock only. A target reported once, before anything else,
// and stays in the answers. `vessels: false` is a feed of sentences that
// place no vessel; `sentences: false` one that is never heard at all.
// While the window is hidden the page does not look.
function feedOnAMachine({ vessels = true, sentences = true } = {}) {
  let clockMs = NOW;
  let monotonicMs = 5000;
  const stamp = () => new Date(clockMs).toISOString();
  const watchingSinceMs = clockMs;
  const target = vessel(574000001, 0, { positionAt: stamp() });
  let ownAt = vessels ? stamp() : null;
  let sentenceAt = sentences ? stamp() : null;
  const freshness = createFreshness({ wallMs: () => clockMs, monotonicMs: () => monotonicMs });
  const panel = createVesselsPanel({ onSelect() {} });
  let seen = null;
  const look = () => {
    const own = ownAt && vessel(574110001, 0, { isOwn: true, positionAt: ownAt });
    const live = freshness.read(normalizeLive({ at: stamp(), own, targets: vessels ? [target] : [] }));
    const links = status(link("listening", null, sentences ? 12 : 0));
    links.links[0].lastMessageAt = sentenceAt;
    panel.showLive(live);
    const rows = byId("live-rows").children;
    seen = {
      chip: freshness.chip({ live, links, watchingSinceMs }),
      old: ownFixIsOld(live, live.own),
      // The ages the vessels panel says: of the own fix on its line, of
      // the target in its row.
      ownAge: own ? byId("own-vessel").children[1].children[4].textContent : null,
      targetAge: rows.length ? rows[rows.length - 1].children[4].textContent : null,
    };
  };
  const tick = () => {
    clockMs += 1000;
    monotonicMs += 1000;
  };
  const steps = {
    heard(seconds) {
      for (let i = 0; i < seconds; i++) {
        tick();
        if (vessels) ownAt = stamp();
        if (sentences) sentenceAt = stamp();
        look();
      }
    },
    silent(seconds) {
      for (let i = 0; i < seconds; i++) {
        tick();
        look();
      }
    },
    heardHidden(seconds) {
      for (let i = 0; i < seconds; i++) {
        tick();
        if (vessels) ownAt = stamp();
        if (sentences) sentenceAt = stamp();
      }
    },
    silentHidden(seconds) {
      for (let i = 0; i < seconds; i++) tick();
    },
    clockStep(seconds) {
      clockMs += seconds * 1000;
    },
  };
  return { steps, seen: () => seen };
}

test("silence reads as silence after the machine's clock is stepped, back or forward, with its true age", () => {
  const HOUR = 3600;
  // [what, the feed, what happens, the header warns, the own fix reads old,
  //  the age of the newest report (the header's and the own fix's), the target's age in the list]
  const cases = [
    ["the feed heard", {}, [["heard", 120]], false, false],
    ["the feed silent for 58 s", {}, [["heard", 120], ["silent", 58]], false, false],
    ["the feed silent for 62 s", {}, [["heard", 120], ["silent", 62]], true, true],
    ["set back an hour as the feed stops, 58 s on", {}, [["heard", 120], ["clockStep", -HOUR], ["silent", 58]], false, false],
    ["set back an hour as the feed stops, 62 s on", {}, [["heard", 120], ["clockStep", -HOUR], ["silent", 62]], true, true],
    ["set back an hour, the feed going on", {}, [["heard", 120], ["clockStep", -HOUR], ["heard", 600]], false, false],
    ["set back an hour, the feed going on, then silent for 62 s", {}, [["heard", 120], ["clockStep", -HOUR], ["heard", 30], ["silent", 62]], true, true],
    ["set back an hour, sentences placing no vessel, 58 s on", { vessels: false }, [["heard", 120], ["clockStep", -HOUR], ["silent", 58]], false, false],
    ["set back an hour, sentences placing no vessel, 62 s on", { vessels: false }, [["heard", 120], ["clockStep", -HOUR], ["silent", 62]], true, false],
    ["nothing ever heard, set back an hour just after the page opened", { vessels: false, sentences: false }, [["silent", 5], ["clockStep", -HOUR], ["silent", 62]], true, false],
    ["set forward an hour, the feed going on", {}, [["heard", 120], ["clockStep", HOUR], ["heard", 600]], false, false],
    ["set forward an hour, the feed going on, then silent for 62 s", {}, [["heard", 120], ["clockStep", HOUR], ["heard", 30], ["silent", 62]], true, true],
    // The age said is of when the newest report was heard, not a time to
    // come, nor the step: a feed already silent keeps its silence.
    ["set back an hour as the feed stops, 80 s on", {}, [["heard", 120], ["clockStep", -HOUR], ["silent", 80]], true, true, "1 phút"],
    ["silent for 10 min, set back an hour, 5 s on", {}, [["heard", 120], ["silent", 600], ["clockStep", -HOUR], ["silent", 5]], true, true, "10 phút"],
    ["silent for 10 min, set back an hour, 11 min on", {}, [["heard", 120], ["silent", 600], ["clockStep", -HOUR], ["silent", 660]], true, true, "21 phút", "23 phút"],
    ["silent for 10 min, set back an hour twice", {}, [["heard", 120], ["silent", 600], ["clockStep", -HOUR], ["silent", 60], ["clockStep", -HOUR], ["silent", 600]], true, true, "21 phút", "23 phút"],
    ["set back an hour, the feed going on, then silent for 3 min", {}, [["heard", 120], ["clockStep", -HOUR], ["heard", 30], ["silent", 180]], true, true, "3 phút", "6 phút"],
    ["set forward an hour, the feed going on, then silent for 3 min", {}, [["heard", 120], ["clockStep", HOUR], ["heard", 30], ["silent", 180]], true, true, "3 phút"],
    ["nothing ever heard, set back an hour 2 min after the page opened, 5 s on", { vessels: false, sentences: false }, [["silent", 120], ["clockStep", -HOUR], ["silent", 5]], true, false],
    // The common correction is a few seconds, and a step all the same: a
    // report stamped just before it is not counted by the lead before an
    // earlier step of an hour, which would make it an hour old.
    ["set back an hour, the feed going on, set back 5 s as it stops, 2 s on", {}, [["heard", 120], ["clockStep", -HOUR], ["heard", 30], ["clockStep", -5], ["silent", 2]], false, false],
    // The last report came while the window was hidden: the page sees it
    // first once it is shown, after the step, and it counts from when it
    // was stamped all the same.
    ["hidden, the feed stopping 1 min in, set back an hour 5 min later; shown, 5 s on", {}, [["heard", 120], ["heardHidden", 60], ["silentHidden", 300], ["clockStep", -HOUR], ["silent", 5]], true, true, "5 phút", "8 phút"],
    // A second step back in one session brings ahead of the clock a report
    // that the first did not, stamped before both: it counts from no later
    // than when the page first saw it, not from an hour after.
    ["silent for an hour, set back an hour, 10 s on, and again, 10 s on", {}, [["heard", 120], ["silent", 3601], ["clockStep", -HOUR], ["silent", 10], ["clockStep", -HOUR], ["silent", 10]], true, true, "1 giờ", "1 giờ"],
    ["silent for 2 hours, set back an hour, 1 min on, set back 2 hours, 10 s on", {}, [["heard", 120], ["silent", 7200], ["clockStep", -HOUR], ["silent", 60], ["clockStep", -2 * HOUR], ["silent", 10]], true, true, "2 giờ", "2 giờ"],
  ];
  for (const [what, feed, happenings, quiet, old, age, targetAge] of cases) {
    const machine = feedOnAMachine(feed);
    for (const [step, seconds] of happenings) machine.steps[step](seconds);
    const { chip, old: fixOld, ownAge, targetAge: listed } = machine.seen();
    assert.equal(chip.className, quiet ? "chip chip-warn" : "chip chip-on", what + ": " + chip.text);
    assert.equal(fixOld, old, what + ": the own fix");
    if (age) {
      assert.equal(chip.text, "2 tàu · không có dữ liệu mới · tin cuối " + age + " trước", what);
      assert.equal(ownAge, age + " trước", what + ": the own fix's age on its line");
    }
    if (targetAge) assert.equal(listed, targetAge + " trước", what + ": the target's age in the list");
  }
});
