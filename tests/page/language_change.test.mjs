// What a change of language does to the texts already on screen: a line
// that code wrote from the page's texts is written again in the new
// language, while the program's own words stay as they were answered; the
// controls shown as a sign (the map's zoom buttons, a ×) are renamed too.
// And the own vessel's line, which names the vessel once, in either language.
import test from "node:test";
import assert from "node:assert/strict";
import { FakeElement, freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";
import { setLanguage, t, translateDocument } from "../../dist/js/i18n.mjs";
import { showMessage } from "../../dist/js/dom.mjs";
import { OWN_GPS_NAME, ownVesselTitle, vesselName } from "../../dist/js/format.mjs";
import { nameCloseButton, nameZoomButtons } from "../../dist/js/map_controls.mjs";

const byId = freshDocumentEachTest("vi");
const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
const { createHistoryPanel } = await import("../../dist/js/history_panel.mjs");

function changeLanguage(code) {
  setLanguage(code);
  translateDocument(document);
}

test("a page text under a form follows the language; the program's words stay", () => {
  const line = byId("spots-message");
  showMessage(line, () => t("spot.deleted"), false);
  assert.equal(line.textContent, "Đã xóa ngư trường.");
  assert.equal(line.hidden, false);
  changeLanguage("en");
  assert.equal(line.textContent, "Fishing spot deleted.");

  showMessage(line, "Không tìm thấy ngư trường", true);
  changeLanguage("vi");
  assert.equal(line.textContent, "Không tìm thấy ngư trường", "an answer of the program is never rewritten");
  showMessage(line, "", false);
  assert.equal(line.hidden, true);
});

test("a field the page refuses is named again in the new language, from what was typed then", async () => {
  const { createSpotsPanel } = await import("../../dist/js/spots_panel.mjs");
  const bridge = recordingBridge({ spots_list: [] });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  await panel.load();
  panel.newAt(12, 109);
  const form = byId("spot-form");
  form.elements.name.value = "x";
  form.elements.lat.value = "bắc";
  await form.dispatch("submit");
  assert.equal(byId("spots-message").textContent, "Vĩ độ: không đọc được “bắc”. Viết như 12°35.238′N hoặc 12.5873.");
  form.elements.lat.value = "12";
  changeLanguage("en");
  assert.equal(byId("spots-message").textContent, "Latitude: cannot read “bắc”. Write it like 12°35.238′N or 12.5873.");
  assert.deepEqual(bridge.calls.map(([c]) => c), ["spots_list"]);
});

test("the own vessel is named once: the GPS stand-in, a boat named so, any other name", () => {
  const cases = [
    ["vi", { mmsi: 0, name: OWN_GPS_NAME }, "Tàu mình (GPS)"],
    ["en", { mmsi: 0, name: OWN_GPS_NAME }, "Own vessel (GPS)"],
    ["vi", { mmsi: 574110001, name: "Tàu mình" }, "Tàu mình"],
    ["vi", { mmsi: 574110001, name: "TÀU MÌNH 2" }, "TÀU MÌNH 2"],
    ["en", { mmsi: 574110001, name: "Tàu mình" }, "Own vessel: Tàu mình"],
    ["vi", { mmsi: 574110001, name: " Hải Âu 07 " }, "Tàu mình: Hải Âu 07"],
    ["en", { mmsi: 574110001, name: "" }, "Own vessel: MMSI 574110001"],
  ];
  for (const [language, own, line] of cases) {
    setLanguage(language);
    assert.equal(ownVesselTitle(own), line, language + " " + JSON.stringify(own));
  }
  setLanguage("en");
  assert.equal(vesselName({ mmsi: 0, name: OWN_GPS_NAME }), "Own vessel (GPS)", "the stand-in in the page's language");
});

test("the vessel list's own line and the history's own row after a change of language", async () => {
  const own = { mmsi: 0, name: OWN_GPS_NAME, lat: 12.2, lon: 109.2, sog: 0, cog: null, positionAt: "2025-03-01T00:00:00.000Z" };
  const live = { at: "2025-03-01T00:00:10.000Z", own, targets: [] };
  const vessels = createVesselsPanel({ onSelect() {} });
  vessels.showLive(live);
  const ownLine = () => byId("own-vessel").children[0].textContent;
  assert.equal(ownLine(), "Tàu mình (GPS)");
  changeLanguage("en");
  vessels.showLive(live);
  assert.equal(ownLine(), "Own vessel (GPS)");

  const summaries = [
    { mmsi: 0, name: OWN_GPS_NAME, isOwn: true, sampleCount: 3, firstAt: null, lastAt: null },
    { mmsi: 574110001, name: "Hải Âu", isOwn: true, sampleCount: 1, firstAt: null, lastAt: null },
  ];
  const history = createHistoryPanel(recordingBridge({ list_vessels: summaries }).invoke, { onShowTrack() {}, onCleared() {}, confirm: () => true });
  await history.load();
  const names = () => byId("history-rows").children.map((row) => row.children[0].textContent);
  assert.deepEqual(names(), ["Own vessel (GPS)", "Hải Âu · own vessel"]);
  changeLanguage("vi");
  history.rerender();
  assert.deepEqual(names(), ["Tàu mình (GPS)", "Hải Âu · tàu mình"]);
});

// Leaflet's buttons as Leaflet makes them: an English tooltip and name, found
// by their class inside the control or the popup.
function leafletButton(english) {
  const button = new FakeElement("a");
  button.title = english;
  button.setAttribute("aria-label", english);
  return button;
}
const holding = (byClass) => ({ querySelector: (selector) => byClass[selector] || null });

test("the map's zoom buttons and a popup's close button speak the page's language, and follow a change", () => {
  const zoomIn = leafletButton("Zoom in");
  const zoomOut = leafletButton("Zoom out");
  const close = new FakeElement("a");
  close.setAttribute("aria-label", "Close popup");
  // On the page, where a change of language finds them.
  byId("map").appendChild(zoomIn);
  byId("map").appendChild(zoomOut);
  byId("map").appendChild(close);
  const map = {
    zoomControl: {
      getContainer: () => holding({ ".leaflet-control-zoom-in": zoomIn, ".leaflet-control-zoom-out": zoomOut }),
    },
  };
  nameZoomButtons(map);
  nameCloseButton({ getElement: () => holding({ ".leaflet-popup-close-button": close }) });
  const names = () => [zoomIn, zoomOut, close].map((b) => [b.title, b.attributes["aria-label"]]);
  assert.deepEqual(names(), [["Phóng to", "Phóng to"], ["Thu nhỏ", "Thu nhỏ"], ["Đóng", "Đóng"]]);
  changeLanguage("th");
  assert.deepEqual(names(), [["ซูมเข้า", "ซูมเข้า"], ["ซูมออก", "ซูมออก"], ["ปิด", "ปิด"]]);
  changeLanguage("zh-TW");
  assert.deepEqual(names(), [["放大", "放大"], ["縮小", "縮小"], ["關閉", "關閉"]]);
  // A map without its zoom control, a popup not open: nothing to name.
  nameZoomButtons({ zoomControl: undefined });
  nameCloseButton({ getElement: () => undefined });
});

test("the vessel card's × says what it does, in the language of the moment", () => {
  const vessels = createVesselsPanel({ onSelect() {} });
  vessels.showSelected(574000001, null, { hours: 24, trackText: "", onHours() {}, onClose() {}, onCentre() {} });
  const close = byId("selected-vessel").children[0].children.at(-1);
  assert.deepEqual([close.textContent, close.title, close.attributes["aria-label"]], ["×", "Đóng", "Đóng"]);
  changeLanguage("zh-CN");
  assert.deepEqual([close.title, close.attributes["aria-label"]], ["关闭", "关闭"]);
});
