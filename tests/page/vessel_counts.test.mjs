// One screen, one count: the header's number of vessels and the line above
// the vessel list start with the same number, and the list's line says how
// it is made up. The GPS stand-in (MMSI 0) has one name wherever it shows:
// the list, the history and the card of a stand-in that is not live.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";
import { setLanguage, t } from "../../dist/js/i18n.mjs";
import { normalizeLive } from "../../dist/js/live.mjs";

const byId = freshDocumentEachTest("vi");
const { liveVesselCount, liveCountText } = await import("../../dist/js/vessel_counts.mjs");
const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
const { createHistoryPanel } = await import("../../dist/js/history_panel.mjs");

const AT = "2025-03-01T08:00:00.000Z";
const vessel = (mmsi, extra = {}) => ({ mmsi, name: null, isOwn: false, shipClass: "class_a", lat: 12.2, lon: 109.2, positionAt: AT, ...extra });
const standIn = vessel(0, { name: "Tàu mình (GPS)", isOwn: true });
const others = (n) => Array.from({ length: n }, (_, i) => vessel(574000000 + i));

test("the header's number opens the vessel list's line, own vessel or not", () => {
  const cases = [
    ["own vessel and 42 others", { own: standIn, targets: others(42) }, 43,
      "43 tàu: tàu mình và 42 tàu khác thấy trong 30 phút qua",
      "43 vessels: own vessel and 42 more seen in the last 30 minutes"],
    ["no own vessel", { own: null, targets: others(42) }, 42,
      "42 tàu thấy trong 30 phút qua", "42 vessels seen in the last 30 minutes"],
    ["own vessel alone", { own: standIn, targets: [] }, 1,
      "1 tàu: tàu mình; không thấy tàu khác trong 30 phút qua",
      "1 vessel: own vessel; no other vessel seen in the last 30 minutes"],
    ["nothing at all", { own: null, targets: [] }, 0,
      "0 tàu thấy trong 30 phút qua", "0 vessels seen in the last 30 minutes"],
  ];
  for (const [what, answer, total, vi, en] of cases) {
    const live = normalizeLive({ at: AT, ...answer });
    assert.equal(liveVesselCount(live).total, total, what);
    for (const [language, line] of [["vi", vi], ["en", en]]) {
      setLanguage(language);
      assert.equal(liveCountText(live, 30), line, what + " in " + language);
      const chip = t("chip.live", { n: liveVesselCount(live).total, at: "08:00:00" });
      assert.equal(chip.split(" ")[0], line.split(" ")[0], what + ": header and list agree in " + language);
    }
  }
});

test("the vessel list writes the counted line", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  panel.showLive(normalizeLive({ at: AT, own: standIn, targets: others(3) }));
  assert.equal(byId("live-count").textContent, "4 tàu: tàu mình và 3 tàu khác thấy trong 30 phút qua (xếp từ gần đến xa)");
  assert.equal(byId("live-rows").children.length, 3, "the own vessel stands above the list, not in it");
});

// Every text of a node and of what it holds, titles included.
function allTexts(node) {
  return [node.textContent, node.title, ...node.children.flatMap(allTexts)].filter(Boolean);
}

test("the GPS stand-in is named the same on the card, in the list and in the history", async () => {
  for (const [language, name] of [["vi", "Tàu mình (GPS)"], ["en", "Own vessel (GPS)"]]) {
    setLanguage(language);
    const vessels = createVesselsPanel({ onSelect() {} });
    const options = { hours: 24, trackText: "", onHours() {}, onClose() {}, onCentre() {} };
    // Not live (its last fix is older than the list's window), and live.
    for (const live of [null, standIn]) {
      vessels.showSelected(0, live, options);
      const card = byId("selected-vessel");
      assert.equal(card.children[0].children[0].textContent, name, language + (live ? " live" : " not live"));
      assert.ok(!allTexts(card).some((text) => /MMSI\s*0\b/.test(text)), "no MMSI 0 on the card: " + allTexts(card).join(" | "));
    }
    // A stand-in whose name was lost is still named so.
    vessels.showLive(normalizeLive({ at: AT, own: null, targets: [vessel(0, { isOwn: true })] }));
    assert.equal(byId("live-rows").children[0].children[0].textContent, name);
    assert.equal(byId("live-rows").children[0].title, name);

    const bridge = recordingBridge({
      list_vessels: [{ mmsi: 0, name: "Tàu mình (GPS)", isOwn: true, shipClass: "", sampleCount: 5, firstAt: AT, lastAt: AT }],
    });
    const history = createHistoryPanel(bridge.invoke, { onShowTrack() {}, onCleared() {}, confirm: async () => true });
    await history.load();
    const row = byId("history-rows").children[0];
    assert.equal(row.children[0].textContent, name);
    assert.equal(row.title, name);
  }
});

test("a real vessel without a name is still named by its MMSI", () => {
  const vessels = createVesselsPanel({ onSelect() {} });
  vessels.showSelected(574000001, null, { hours: 24, trackText: "", onHours() {}, onClose() {}, onCentre() {} });
  assert.equal(byId("selected-vessel").children[0].children[0].textContent, "MMSI 574000001");
});
