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
  const bridge = recordingBridge({ spots_list: [], spots_create: () => { throw "Độ sâu không hợp lệ: 13000"; } });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  await panel.load();
  panel.newAt(12, 109);
  const form = byId("spot-form");
  form.elements.name.value = "x";
  form.elements.depthM.value = "13000";
  await form.dispatch("submit");
  assert.equal(byId("spots-message").textContent, "Độ sâu không hợp lệ: 13000");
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

// The spot form's typed fields, by name.
const TYPED = { name: "Bãi mực", note: "sáng sớm, nước đục", species: "mực", depthM: "35", rating: "3" };
function typeSpot(form, values = TYPED) {
  for (const [name, value] of Object.entries(values)) form.elements[name].value = value;
}
function typedIn(form) {
  return Object.fromEntries(Object.keys(TYPED).map((name) => [name, form.elements[name].value]));
}

test("a new spot being typed keeps its text when another place is picked for it, and is saved there", async () => {
  const own = { mmsi: 1, lat: 12.2, lon: 109.22 };
  const bridge = recordingBridge({ spots_list: [], own_vessel_position: () => own, spots_create: ({ input }) => ({ ...spot, ...input, id: 3 }) });
  const questions = [];
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: (text) => { questions.push(text()); return false; } });
  await panel.load();
  const form = byId("spot-form");
  const cases = [
    ["the own vessel's position pressed again", () => byId("spot-at-own").dispatch("click"), "12°12.000′N", "own_vessel"],
    ["a place picked on the map", () => panel.newAt(12.5, 109.75), "12°30.000′N", "manual"],
  ];
  for (const [how, pick, lat, source] of cases) {
    await panel.newAt(11, 109);
    typeSpot(form);
    await pick();
    assert.deepEqual(questions, [], how + ": nothing to ask");
    assert.equal(form.hidden, false, how);
    assert.equal(form.elements.lat.value, lat, how + ": the new place");
    assert.deepEqual(typedIn(form), TYPED, how + ": the typed fields kept");
    await form.dispatch("submit");
    const [, { input }] = bridge.calls.filter(([c]) => c === "spots_create").at(-1);
    assert.equal(input.name, "Bãi mực", how);
    assert.equal(input.note, "sáng sớm, nước đục", how);
    assert.equal(input.source, source, how + ": where the position came from");
    assert.equal(form.hidden, true, how + ": saved");
  }
});

test("a form with typing not saved is filled anew only after the skipper agrees", async () => {
  const bridge = recordingBridge({ spots_list: [spot] });
  const questions = [];
  let agree = false;
  const panel = createSpotsPanel(bridge.invoke, {
    onSpots() {}, onFocus() {},
    confirm: async (text, options) => { questions.push([text(), options]); return agree; },
  });
  await panel.load();
  const form = byId("spot-form");
  const editButton = byId("spot-list").children[0].children[0].children.at(-1);
  const cases = [
    // [the form open, what is typed in it, the press that would fill it anew, the question]
    ["a change of a stored spot, then a new spot on the map", () => panel.edit(spot), { note: "đá ngầm" }, () => panel.newAt(12, 109),
      "Bỏ những thay đổi chưa lưu của ngư trường Rạn đá Hòn Tre?"],
    ["a new spot being typed, then Edit in the list", () => panel.newAt(12, 109), { name: "Bãi mực" }, () => editButton.dispatch("click"),
      "Bỏ ngư trường mới đang nhập dở?"],
    ["a change of a stored spot's position, then Edit of it again", () => panel.edit(spot), { lat: "12°13′N" }, () => panel.edit(spot),
      "Bỏ những thay đổi chưa lưu của ngư trường Rạn đá Hòn Tre?"],
  ];
  for (const [how, open, typed, press, question] of cases) {
    byId("spot-cancel").dispatch("click");
    await open();
    typeSpot(form, typed);
    const shown = { ...typedIn(form), lat: form.elements.lat.value };
    questions.length = 0;
    agree = false;
    await press();
    assert.deepEqual(questions.map(([text]) => text), [question], how);
    assert.deepEqual(questions[0][1], { yesKey: "spot.discard", danger: true }, how);
    assert.deepEqual({ ...typedIn(form), lat: form.elements.lat.value }, shown, how + ": kept when the skipper says no");
    agree = true;
    await press();
    assert.notDeepEqual({ ...typedIn(form), lat: form.elements.lat.value }, shown, how + ": filled anew when the skipper agrees");
  }

  // Nothing typed: nothing to ask.
  questions.length = 0;
  byId("spot-cancel").dispatch("click");
  await panel.edit(spot);
  await panel.newAt(12, 109);
  assert.equal(byId("spot-form-title").textContent, "Ngư trường mới");
  await editButton.dispatch("click");
  assert.equal(form.elements.name.value, "Rạn đá Hòn Tre");
  assert.deepEqual(questions, []);
});

test("a new spot comes up empty after another was saved or given up", async () => {
  const bridge = recordingBridge({
    spots_list: [spot], spots_create: ({ input }) => ({ ...spot, ...input, id: 3 }), spots_update: ({ input }) => ({ ...spot, ...input }),
  });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  await panel.load();
  const form = byId("spot-form");
  const empty = { name: "", note: "", species: "", depthM: "", rating: "" };
  const cases = [
    ["a new spot saved", () => panel.newAt(11, 109), () => form.dispatch("submit")],
    ["a new spot cancelled", () => panel.newAt(11, 109), () => byId("spot-cancel").dispatch("click")],
    ["a new spot given up with Escape", () => panel.newAt(11, 109), () => form.dispatch("keydown", { key: "Escape" })],
    ["a stored spot changed", () => panel.edit(spot), () => form.dispatch("submit")],
    ["a stored spot cancelled", () => panel.edit(spot), () => byId("spot-cancel").dispatch("click")],
  ];
  for (const [how, open, end] of cases) {
    await open();
    typeSpot(form);
    // An input method's Escape ends its composition, not the form.
    await form.dispatch("keydown", { key: "Escape", isComposing: true });
    assert.equal(form.hidden, false, how);
    await end();
    assert.equal(form.hidden, true, how);
    await panel.newAt(12.5, 109.75);
    assert.deepEqual(typedIn(form), empty, how + ": nothing of the last spot in the new one");
    assert.equal(form.elements.lat.value, "12°30.000′N", how);
    byId("spot-cancel").dispatch("click");
  }
});

test("a spot the assistant deletes while it is open leaves the form, or stays as a new spot with what was typed; one still in the book stays open", async () => {
  let stored = [spot];
  const bridge = recordingBridge({
    spots_list: () => {
      if (stored === null) throw "database is locked";
      return stored.slice();
    },
    spots_create: ({ input }) => ({ ...spot, ...input, id: 3 }),
  });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: () => true });
  const form = byId("spot-form");
  const message = byId("spots-message");

  // Nothing typed: the form goes, and says why; a spot still there stays
  // open, whatever else the book holds.
  const others = [{ ...spot, id: 1, name: "Bãi mực" }, { ...spot, id: 5, name: "Gò cát" }];
  // [what, the book read again, the form stays open]
  const cases = [
    ["deleted, the book empty", [], false],
    ["deleted, other spots still there", others, false],
    ["still there among other spots", [others[0], spot, others[1]], true],
    ["still there alone", [spot], true],
  ];
  for (const [what, book, stays] of cases) {
    stored = [spot, ...others];
    await panel.load();
    await panel.edit(spot);
    stored = book;
    await panel.load();
    assert.equal(form.hidden, !stays, what);
    if (stays) {
      assert.equal(byId("spot-form-title").textContent, "Sửa ngư trường Rạn đá Hòn Tre", what);
      assert.equal(message.textContent, "", what);
    } else {
      assert.equal(message.textContent, "Ngư trường này đã bị xóa trước đó.", what);
    }
    byId("spot-cancel").dispatch("click");
  }

  // Typing not saved: kept, as a new spot that Save stores again.
  stored = [spot];
  await panel.load();
  await panel.edit(spot);
  form.elements.note.value = "đá ngầm phía bắc";
  stored = [];
  await panel.load();
  assert.equal(form.hidden, false);
  assert.equal(form.elements.note.value, "đá ngầm phía bắc");
  assert.equal(byId("spot-form-title").textContent, "Ngư trường mới");
  assert.equal(byId("spot-delete").hidden, true, "nothing stored to delete");
  assert.match(message.textContent, /^Ngư trường Rạn đá Hòn Tre đã bị xóa ở nơi khác/);
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.find(([c]) => c === "spots_create")[1].input, {
    name: "Rạn đá Hòn Tre", lat: 12.21, lon: 109.33, note: "đá ngầm phía bắc", species: ["cá ngừ"], depthM: 42.5, rating: 4, source: "manual",
  });

  // A list that cannot be read says nothing of the spot open.
  stored = [spot];
  await panel.load();
  await panel.edit(spot);
  stored = null;
  await panel.load();
  assert.equal(form.hidden, false, "an unreadable list deletes nothing on screen");
  assert.equal(byId("spot-form-title").textContent, "Sửa ngư trường Rạn đá Hòn Tre");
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

// The links' status comes as the links panel keeps it: one object written
// again with each answer, so the panel cannot tell a change by the status
// it held before.
test("the AIS data names every UDP port that listens, not the first that ais_status finds", async () => {
  const { setLanguage } = await import("../../dist/js/i18n.mjs");
  const { createStatusRecords } = await import("../../dist/js/links_status.mjs");
  const normalizeStatus = createStatusRecords();
  const bridge = recordingBridge({ ais_status: { ownMmsi: null, vesselCount: 0, sampleCount: 0, udpPort: 10112, dbPath: "/x" } });
  const panel = createStorePanel(bridge.invoke, { onChanged() {} });
  await panel.load();
  const row = () => {
    const items = byId("store-overview").children;
    const at = items.findIndex((item) => item.tagName === "DT" && /UDP/.test(item.textContent));
    return [items[at].textContent, items[at + 1].textContent];
  };
  assert.deepEqual(row(), ["Cổng UDP đang nghe", "10112"], "while the links are not known");
  const link = (id, state, ratePerMin) => ({ id, kind: id.split(":")[0], state, ratePerMin });
  const status = normalizeStatus({
    links: [
      link("tcp:10.0.0.5:10110", "connected", 40), link("udp:10110", "listening", 300), link("udp:10112", "listening", 0),
      link("udp:2000", "listening", 0), link("udp:4001", "stopped", 0), link("udp:5000", "retrying", 0),
    ],
  });
  panel.showLinks(status);
  assert.deepEqual(row(), ["Cổng UDP đang nghe", "2000, 10110, 10112"]);
  setLanguage("en");
  panel.rerender();
  assert.deepEqual(row(), ["UDP ports listening", "2000, 10110, 10112"]);
  panel.showLinks(normalizeStatus({ links: [link("udp:10110", "listening", 0)] }));
  assert.deepEqual(row(), ["UDP port listening", "10110"]);
  panel.showLinks(normalizeStatus({ links: [link("udp:10110", "retrying", 0)] }));
  assert.deepEqual(row(), ["UDP ports listening", "none"]);
  panel.showLinks(null);
  assert.deepEqual(row(), ["UDP port listening", "10112"], "the links' status lost: the store's port again");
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
  const [, , rename, remove, close] = view.children[0].children;
  assert.deepEqual([close.textContent, close.title, close.attributes["aria-label"]], ["×", "Đóng", "Đóng"], "the × says what it does");
  await rename.dispatch("click");
  assert.deepEqual(bridge.calls.find(([c]) => c === "chat_rename")[1], { id: "c1", title: "   " });
  assert.equal(byId("chats-message").textContent, "empty title");
  await remove.dispatch("click");
  assert.deepEqual(bridge.calls.find(([c]) => c === "chat_delete")[1], { id: "c1" });
  assert.equal(view.hidden, true);
});

test("a rename or a delete is told to the assistant, and a conversation open here is read again with the list", async () => {
  const conversation = { id: "c1", title: "Gió mùa", createdAt: "2025-03-01T00:00:00.000Z", updatedAt: "2025-03-01T00:00:00.000Z" };
  const messages = [{ id: "m1", role: "user", text: "Gió?", parts: [], meta: {}, createdAt: conversation.createdAt }];
  const bridge = recordingBridge({
    chat_list: () => [{ ...conversation, messageCount: messages.length, preview: "" }],
    chat_get: () => ({ conversation, messages: messages.slice() }),
    chat_rename: ({ title }) => { conversation.title = title; return null; },
    chat_delete: true,
  });
  const told = [];
  const panel = createChatsPanel(bridge.invoke, {
    confirm: () => true, prompt: () => "Gió đông bắc",
    onRenamed: (id) => told.push(["renamed", id]), onDeleted: (id) => told.push(["deleted", id]),
  });
  await panel.load();
  await byId("chat-list").children[0].dispatch("click");
  const view = byId("chat-view");
  // The assistant went on with it meanwhile; the panel is shown again.
  messages.push({ id: "m2", role: "assistant", text: "Cấp 6.", parts: [], meta: {}, createdAt: conversation.createdAt });
  await panel.load();
  assert.match(view.textContent, /Cấp 6\./, "the open conversation as it now stands");
  const [, , rename, remove] = view.children[0].children;
  await rename.dispatch("click");
  assert.deepEqual(told, [["renamed", "c1"]]);
  assert.match(view.textContent, /Gió đông bắc/);
  await remove.dispatch("click");
  assert.deepEqual(told, [["renamed", "c1"], ["deleted", "c1"]]);
});
