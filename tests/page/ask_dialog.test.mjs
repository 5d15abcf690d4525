// The questions the page asks inside itself: answered by the buttons and by
// the keyboard (Enter yes, Escape no), opened with the focus on the safe
// choice, worded again after a change of language, and a panel that asks
// does nothing until the answer comes.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge, FakeElement } from "./fake_dom.mjs";
import { setLanguage, translateDocument } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("vi");
const { createAskDialog } = await import("../../dist/js/ask_dialog.mjs");
const { createHistoryPanel } = await import("../../dist/js/history_panel.mjs");
const { createChatsPanel } = await import("../../dist/js/chats_panel.mjs");

// The fake elements take the focus as a browser's do.
FakeElement.prototype.focus = function focus() {
  globalThis.document.activeElement = this;
};

// The standing box's parts, found by what they are.
function box(host) {
  const overlay = host.children[0];
  if (!overlay) return null;
  const dialog = overlay.children[0];
  const [text, ...rest] = dialog.children;
  const input = rest.find((node) => node.tagName === "INPUT") || null;
  const buttons = rest.at(-1).children.filter((node) => node.tagName === "BUTTON");
  return { overlay, dialog, text, input, no: buttons[0], yes: buttons[1] };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test("a confirmation is answered by its buttons and by the keyboard", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const cases = [
    ["the yes button", (b) => b.yes.dispatch("click"), true],
    ["the cancel button", (b) => b.no.dispatch("click"), false],
    ["Enter", (b) => b.overlay.dispatch("keydown", { key: "Enter", target: b.no }), true],
    ["Escape", (b) => b.overlay.dispatch("keydown", { key: "Escape", target: b.no }), false],
    ["a press beside the box", (b) => b.overlay.dispatch("mousedown", { target: b.overlay }), false],
  ];
  for (const [how, act, wanted] of cases) {
    const answer = ask.confirm("Xóa?");
    const b = box(host);
    assert.equal(b.text.textContent, "Xóa?", how);
    assert.equal(document.activeElement, b.no, how + ": the focus starts on the safe choice");
    act(b);
    assert.equal(await answer, wanted, how);
    assert.equal(host.children.length, 0, how + ": the box is gone");
  }
});

test("a press inside the box, or another key, answers nothing", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  let answered = false;
  ask.confirm("Xóa?").then(() => { answered = true; });
  const b = box(host);
  b.overlay.dispatch("mousedown", { target: b.dialog });
  b.overlay.dispatch("keydown", { key: "a", target: b.no });
  await settle();
  assert.equal(answered, false);
  assert.equal(host.children.length, 1);
});

test("Tab goes round the box's own controls", () => {
  const host = byId("ask-host");
  createAskDialog(host).prompt("Tên mới", "cũ");
  const b = box(host);
  assert.equal(document.activeElement, b.input, "a question for a text starts in its field");
  const order = [];
  for (let i = 0; i < 3; i += 1) {
    b.overlay.dispatch("keydown", { key: "Tab", target: document.activeElement });
    order.push(document.activeElement);
  }
  assert.deepEqual(order, [b.no, b.yes, b.input]);
  b.overlay.dispatch("keydown", { key: "Tab", shiftKey: true, target: b.input });
  assert.equal(document.activeElement, b.yes);
});

test("a prompt gives the text typed, or null when cancelled", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  let answer = ask.prompt("Tên mới", "Chuyến cũ");
  let b = box(host);
  assert.equal(b.input.value, "Chuyến cũ");
  b.input.value = "Chuyến mới";
  b.overlay.dispatch("keydown", { key: "Enter", target: b.input });
  assert.equal(await answer, "Chuyến mới");

  answer = ask.prompt("Tên mới", null);
  b = box(host);
  assert.equal(b.input.value, "");
  b.overlay.dispatch("keydown", { key: "Escape", target: b.input });
  assert.equal(await answer, null);
});

test("a second question answers the standing one as cancelled", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const first = ask.confirm("Một?");
  const second = ask.confirm("Hai?");
  assert.equal(await first, false);
  assert.equal(host.children.length, 1);
  assert.equal(box(host).text.textContent, "Hai?");
  box(host).yes.dispatch("click");
  assert.equal(await second, true);
});

test("the focus goes back where it was", async () => {
  const host = byId("ask-host");
  const opener = byId("history-clear");
  opener.focus();
  const answer = createAskDialog(host).confirm("Xóa?");
  box(host).no.dispatch("click");
  await answer;
  assert.equal(document.activeElement, opener);
});

test("the box's texts follow a change of language while it stands", () => {
  const host = byId("ask-host");
  createAskDialog(host).confirm(() => (document.documentElement?.lang === "en" ? "Clear?" : "Xóa?"), { yesKey: "history.clear" });
  const b = box(host);
  assert.deepEqual([b.text.textContent, b.no.textContent, b.yes.textContent], ["Xóa?", "Hủy", "Xóa lịch sử"]);
  globalThis.document.documentElement = { lang: "en" };
  setLanguage("en");
  translateDocument(globalThis.document);
  assert.deepEqual([b.text.textContent, b.no.textContent, b.yes.textContent], ["Clear?", "Cancel", "Clear history"]);
});

test("clearing the history waits for the answer and does nothing on cancel", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const bridge = recordingBridge({ list_vessels: [], clear_history: null });
  let cleared = 0;
  createHistoryPanel(bridge.invoke, { onShowTrack() {}, onCleared: () => { cleared += 1; }, confirm: ask.confirm });
  const clearing = byId("history-clear").dispatch("click");
  await settle();
  assert.equal(box(host).text.textContent, "Xóa toàn bộ lịch sử tàu và vết tàu? MMSI tàu mình được giữ lại.");
  assert.equal(box(host).yes.className, "danger");
  assert.deepEqual(bridge.calls, [], "nothing is sent while the question stands");
  box(host).overlay.dispatch("keydown", { key: "Escape", target: box(host).no });
  await clearing;
  assert.deepEqual(bridge.calls, []);

  const again = byId("history-clear").dispatch("click");
  await settle();
  box(host).overlay.dispatch("keydown", { key: "Enter", target: box(host).no });
  await again;
  assert.deepEqual(bridge.calls.map(([c]) => c), ["clear_history", "list_vessels"]);
  assert.equal(cleared, 1);
});

test("renaming a conversation takes the text typed in the page", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const conversation = { id: "c1", title: "Cũ", updatedAt: "2025-03-01T00:00:00Z" };
  const bridge = recordingBridge({
    chat_list: [conversation],
    chat_get: { conversation, messages: [] },
    chat_rename: null,
  });
  const panel = createChatsPanel(bridge.invoke, ask);
  await panel.load();
  await byId("chat-list").children[0].dispatch("click");
  const view = byId("chat-view");
  const renameButton = (function find(node) {
    if (node.tagName === "BUTTON" && node.textContent === "Đổi tên") return node;
    for (const child of node.children) {
      const found = find(child);
      if (found) return found;
    }
    return null;
  })(view);
  assert.ok(renameButton, "the opened conversation has a rename button");
  const renaming = renameButton.dispatch("click");
  await settle();
  const b = box(host);
  assert.equal(b.input.value, "Cũ");
  b.input.value = "Chuyến sáng";
  b.yes.dispatch("click");
  await renaming;
  assert.deepEqual(bridge.calls.find(([c]) => c === "chat_rename"), ["chat_rename", { id: "c1", title: "Chuyến sáng" }]);
});
