// The panels that write: the fishing-spot book, the own MMSI and pasted
// NMEA, the history drawer and the chat list, driven through their forms and
// buttons over a stand-in DOM and a recording bridge. Each shows what
// reaches the program and that its answer, or its error text as answered,
// reaches the skipper.
import test from "node:test";
import assert from "node:assert/strict";
import { recordingBridge, freshDocumentEachTest } from "./fake_dom.mjs";
import { formattersMadeBy } from "./formatter_count.mjs";

const byId = freshDocumentEachTest("vi");
const { createSpotsPanel } = await import("../../dist/js/spots_panel.mjs");
const { createStorePanel } = await import("../../dist/js/store_panel.mjs");
const { createHistoryPanel } = await import("../../dist/js/history_panel.mjs");
const { createChatsPanel } = await import("../../dist/js/chats_panel.mjs");
const { clock } = await import("../../dist/js/format.mjs");

const spot = {
  id: 2, name: "Rạn đá Hòn Tre", lat: 12.21, lon: 109.33, note: null, species: ["cá ngừ"], depthM: 42.5,
  rating: 4, source: "manual", createdAt: "2025-03-01T00:00:00.000Z", updatedAt: "2025-03-01T00:00:00.000Z",
};

test("a spot picked on the map is created with the form's values and the book is read again", async () => {
  const stored = [spot];
  const bridge = recordingBridge({
    spots_list: () => stored.slice(),
    spots_create: ({ input }) => {
      const created = { ...spot, ...input, id: 3 };
      stored.unshift(created);
      return created;
    },
  });
  let drawn = null;
  const panel = createSpotsPanel(bridge.invoke, { onSpots: (list) => { drawn = list; }, onFocus() {}, confirm: () => true });
  await panel.load();
  assert.equal(byId("spot-list").children.length, 1);
  panel.newAt(12.345678, 109.5);
  const form = byId("spot-form");
  assert.equal(form.hidden, false);
  assert.equal(form.elements.lat.value, "12°20.741′N");
  form.elements.name.value = "Bãi mực";
  form.elements.species.value = "mực, cá thu";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.find(([c]) => c === "spots_create")[1], {
    input: { name: "Bãi mực", lat: 12.345678, lon: 109.5, species: ["mực", "cá thu"], source: "manual" },
  });
  assert.equal(form.hidden, true);
  assert.equal(byId("spots-message").textContent, "Đã lưu ngư trường Bãi mực.");
  assert.equal(drawn.length, 2);
  assert.equal(byId("spot-list").children.length, 2);
});

test("the program's refusal of a spot is shown as answered and the form stays open", async () => {
  const bridge = recordingBridge({ spots_list: [], spots_create: () => { throw "Tọa độ không hợp lệ: 91, 109"; } });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  await panel.load();
  panel.newAt(12, 109);
  const form = byId("spot-form");
  form.elements.name.value = "x";
  form.elements.lat.value = "91";
  await form.dispatch("submit");
  assert.equal(byId("spots-message").textContent, "Tọa độ không hợp lệ: 91, 109");
  assert.match(byId("spots-message").className, /error/);
  assert.equal(form.hidden, false);
});

test("a spot at the own vessel's position; none yet is said so", async () => {
  let own = null;
  const bridge = recordingBridge({ spots_list: [], own_vessel_position: () => own });
  createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  byId("spot-form").hidden = true;
  await byId("spot-at-own").dispatch("click");
  assert.equal(byId("spots-message").textContent, "Chưa có vị trí tàu mình.");
  assert.equal(byId("spot-form").hidden, true);
  own = { mmsi: 1, lat: 12.2, lon: 109.22 };
  await byId("spot-at-own").dispatch("click");
  assert.equal(byId("spot-form").hidden, false);
  assert.equal(byId("spot-form").elements.lon.value, "109°13.200′E");
});

test("a spot is changed and deleted by its id", async () => {
  const bridge = recordingBridge({ spots_list: [spot], spots_update: ({ input }) => ({ ...spot, ...input }), spots_delete: false });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  await panel.load();
  panel.edit(spot);
  const form = byId("spot-form");
  form.elements.note.value = "sáng sớm";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.find(([c]) => c === "spots_update")[1], {
    id: 2, input: { name: "Rạn đá Hòn Tre", lat: 12.21, lon: 109.33, note: "sáng sớm", species: ["cá ngừ"], depthM: 42.5, rating: 4 },
  });
  panel.edit(spot);
  await byId("spot-delete").dispatch("click");
  assert.deepEqual(bridge.calls.find(([c]) => c === "spots_delete")[1], { id: 2 });
  assert.equal(byId("spots-message").textContent, "Ngư trường này đã bị xóa trước đó.");
});

test("the own MMSI is set and cleared; pasted NMEA is read and counted", async () => {
  const bridge = recordingBridge({
    set_own_mmsi: null,
    ais_status: { ownMmsi: 574110001, vesselCount: 3, sampleCount: 9, sentencesOk: 5, sentencesIgnored: 1, udpPort: null, dbPath: "/x/ais.sqlite3" },
    ingest_nmea: ({ text }) => {
      if (text.length > 100) throw "NMEA text is larger than 2 MB";
      return { lines: 2, decoded: 1, samplesStored: 1, ignored: 1 };
    },
  });
  let changed = 0;
  createStorePanel(bridge.invoke, { onChanged: () => { changed += 1; } });
  const own = byId("own-mmsi-form");
  own.elements.mmsi.value = " 574110001 ";
  await own.dispatch("submit");
  own.elements.mmsi.value = "";
  await own.dispatch("submit");
  own.elements.mmsi.value = "12a";
  await own.dispatch("submit");
  assert.deepEqual(bridge.calls.filter(([c]) => c === "set_own_mmsi").map(([, a]) => a), [{ mmsi: 574110001 }, { mmsi: null }]);
  assert.equal(byId("own-mmsi-message").textContent, "MMSI không hợp lệ: 12a");
  assert.match(byId("store-overview").textContent, /Số tàu đã lưu3/);

  const paste = byId("paste-form");
  paste.elements.text.value = "!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5C\n$GPGGA";
  await paste.dispatch("submit");
  assert.equal(byId("paste-message").textContent, "2 dòng · 1 bản tin đã giải mã · 1 điểm vết · 1 dòng bỏ qua");
  paste.elements.text.value = "x".repeat(101);
  await paste.dispatch("submit");
  assert.equal(byId("paste-message").textContent, "NMEA text is larger than 2 MB");
  assert.equal(changed, 3);
});

test("the history drawer lists a window's vessels and clears only after the question", async () => {
  const bridge = recordingBridge({
    list_vessels: [{ mmsi: 7, name: null, isOwn: false, sampleCount: 4, firstAt: "2025-03-01T00:00:00.000Z", lastAt: "2025-03-01T01:00:00.000Z" }],
    clear_history: null,
  });
  let answer = false;
  const shown = [];
  const panel = createHistoryPanel(bridge.invoke, { onShowTrack: (...a) => shown.push(a), onCleared() {}, confirm: () => answer });
  byId("history-hours").value = "6";
  await panel.load();
  const [command, args] = bridge.calls[0];
  assert.equal(command, "list_vessels");
  assert.equal(Date.parse(args.to) - Date.parse(args.from), 6 * 3600 * 1000);
  const rows = byId("history-rows");
  assert.equal(rows.children[0].children[0].textContent, "MMSI 7");
  // The list is a reading at one moment and says which.
  assert.equal(byId("history-read").textContent, "Cập nhật lúc " + clock(args.to));
  await rows.children[0].dispatch("click");
  assert.deepEqual(shown, [[7, 6]]);
  await byId("history-clear").dispatch("click");
  assert.equal(bridge.calls.some(([c]) => c === "clear_history"), false);
  answer = true;
  await byId("history-clear").dispatch("click");
  assert.equal(bridge.calls.some(([c]) => c === "clear_history"), true);
  assert.equal(byId("history-message").textContent, "Đã xóa lịch sử.");
  assert.equal(byId("history-read").textContent, "Cập nhật lúc " + clock(bridge.calls.at(-1)[1].to));
});

test("a history of 800 vessels is drawn, in each language, with a formatter per form of time, not two per vessel", async () => {
  const { setLanguage } = await import("../../dist/js/i18n.mjs");
  const summaries = Array.from({ length: 800 }, (_, i) => ({
    mmsi: 574000000 + i, name: null, isOwn: false, sampleCount: 4,
    firstAt: new Date(Date.UTC(2025, 2, 1, 0, 0, i)).toISOString(), lastAt: new Date(Date.UTC(2025, 2, 1, 1, 0, i)).toISOString(),
  }));
  const panel = createHistoryPanel(recordingBridge({ list_vessels: summaries }).invoke, { onShowTrack() {}, onCleared() {}, confirm: () => true });
  for (const [code, draw] of [["th", () => panel.load()], ["zh-TW", () => panel.rerender()], ["en", () => panel.load()]]) {
    setLanguage(code);
    const made = await formattersMadeBy(draw);
    assert.ok(made <= 3, code + ": " + made + " formatters for " + summaries.length + " vessels");
    assert.equal(byId("history-rows").children.length, summaries.length);
  }
});

test("a history that cannot be read says no time of reading", async () => {
  let failure = null;
  const summaries = [{ mmsi: 7, name: null, isOwn: false, sampleCount: 4, firstAt: "2025-03-01T00:00:00.000Z", lastAt: "2025-03-01T01:00:00.000Z" }];
  const bridge = recordingBridge({ list_vessels: () => (failure ? Promise.reject(failure) : summaries) });
  const panel = createHistoryPanel(bridge.invoke, { onShowTrack() {}, onCleared() {}, confirm: () => true });
  await panel.load();
  assert.match(byId("history-read").textContent, /^Cập nhật lúc /);
  failure = "database is locked";
  await byId("history-load").dispatch("click");
  assert.equal(byId("history-read").textContent, "");
  assert.equal(byId("history-message").textContent, "database is locked");
  assert.equal(byId("history-rows").children.length, 0);
});

test("a stored conversation is opened read-only, renamed and deleted", async () => {
  const conversation = { id: "c1", title: "Gió mùa", createdAt: "2025-03-01T00:00:00.000Z", updatedAt: "2025-03-01T00:00:00.000Z" };
  const bridge = recordingBridge({
    chat_list: [{ ...conversation, messageCount: 2, preview: "Gió cấp 6" }],
    chat_get: {
      conversation,
      messages: [
        { id: "m1", role: "user", text: "Gió?", parts: [], meta: {}, createdAt: conversation.createdAt },
        { id: "m2", role: "assistant", text: "Gió cấp 6.", parts: [], meta: { fishCharged: 0.5 }, createdAt: conversation.createdAt },
      ],
    },
    chat_rename: () => { throw "empty title"; },
    chat_delete: true,
  });
  const panel = createChatsPanel(bridge.invoke, { confirm: () => true, prompt: () => "   " });
  await panel.load();
  const item = byId("chat-list").children[0];
  await item.dispatch("click");
  const view = byId("chat-view");
  assert.equal(view.hidden, false);
  assert.match(view.textContent, /Bạn · .*Gió\?/);
  assert.match(view.textContent, /Trợ lý · .*Gió cấp 6\.Đã dùng 0\.5 cá/, "with the fish the answer used");
  const [, , rename, remove] = view.children[0].children;
  await rename.dispatch("click");
  assert.deepEqual(bridge.calls.find(([c]) => c === "chat_rename")[1], { id: "c1", title: "   " });
  assert.equal(byId("chats-message").textContent, "empty title");
  await remove.dispatch("click");
  assert.deepEqual(bridge.calls.find(([c]) => c === "chat_delete")[1], { id: "c1" });
  assert.equal(view.hidden, true);
});
