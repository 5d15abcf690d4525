// The questions the page asks inside itself: answered by the buttons and by
// the keyboard (Enter on the focused control, Escape no), opened with the
// focus on the safe choice, deaf to the keys of an input method's
// composition, worded again after a change of language, and a panel that
// asks does nothing until the answer comes.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";
import { setLanguage, translateDocument } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("vi");
const { createAskDialog } = await import("../../dist/js/ask_dialog.mjs");
const { createHistoryPanel } = await import("../../dist/js/history_panel.mjs");
const { createChatsPanel } = await import("../../dist/js/chats_panel.mjs");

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

// A key pressed as the browser delivers it: the keydown goes to the focused
// control and on up to the overlay; when its default is left, an Enter then
// clicks the button that has the focus by that time (the keypress follows
// the keydown's handlers), unless an input method took the key (no keypress
// follows those). Says whether the default was taken away.
function press(b, key, extra = {}) {
  let prevented = false;
  b.overlay.dispatch("keydown", { key, target: document.activeElement, preventDefault: () => { prevented = true; }, ...extra });
  const focused = document.activeElement;
  const byInputMethod = extra.isComposing || extra.keyCode === 229;
  if (!prevented && !byInputMethod && key === "Enter" && focused && focused.tagName === "BUTTON") focused.dispatch("click");
  return prevented;
}

test("a confirmation is answered by its buttons and by the keyboard", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const cases = [
    ["the yes button", (b) => b.yes.dispatch("click"), true],
    ["the cancel button", (b) => b.no.dispatch("click"), false],
    ["Enter on the cancel button, where the focus starts", (b) => press(b, "Enter"), false],
    ["Tab to the yes button, then Enter", (b) => { press(b, "Tab"); press(b, "Enter"); }, true],
    ["Tab twice, back on cancel, then Enter", (b) => { press(b, "Tab"); press(b, "Tab"); press(b, "Enter"); }, false],
    ["Shift+Tab to the yes button, then Enter", (b) => { press(b, "Tab", { shiftKey: true }); press(b, "Enter"); }, true],
    ["Escape", (b) => press(b, "Escape"), false],
    ["Escape on the yes button", (b) => { b.yes.focus(); press(b, "Escape"); }, false],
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

test("a key that ends an input method's composition answers nothing and keeps its default", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const composing = [
    ["composing", { isComposing: true, keyCode: 13 }],
    ["WebKit's key code 229 alone", { keyCode: 229 }],
  ];
  // A confirmation with the focus on its yes button.
  let answered = null;
  ask.confirm("Xóa?").then((answer) => { answered = answer; });
  let b = box(host);
  b.yes.focus();
  for (const [how, extra] of composing) {
    for (const key of ["Enter", "Escape", "Tab"]) {
      assert.equal(press(b, key, extra), false, how + " " + key + ": left to the input method");
      await settle();
      assert.equal(answered, null, how + " " + key);
      assert.equal(document.activeElement, b.yes, how + " " + key + ": the focus stays");
    }
  }
  press(b, "Enter");
  await settle();
  assert.equal(answered, true, "the next Enter is the skipper's");

  // A new name typed through an input method: the Enter that ends the word
  // does not save it.
  const renaming = ask.prompt("Tên mới", "");
  b = box(host);
  b.input.value = "Chuyến sán";
  let saved = null;
  renaming.then((text) => { saved = text; });
  for (const [, extra] of composing) press(b, "Enter", extra);
  b.input.value = "Chuyến sáng";
  await settle();
  assert.equal(saved, null);
  assert.equal(host.children.length, 1);
  press(b, "Enter");
  assert.equal(await renaming, "Chuyến sáng");
});

test("a press on the question's text keeps the focus on the control that had it, so the keys still answer", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const answer = ask.confirm("Xóa?");
  const b = box(host);
  const pressed = (target) => {
    let prevented = false;
    b.overlay.dispatch("mousedown", { target, preventDefault: () => { prevented = true; } });
    return prevented;
  };
  assert.equal(pressed(b.text), true, "the question's text does not take the focus");
  assert.equal(pressed(b.dialog), true, "nor does the box's margin");
  assert.equal(pressed(b.no), false, "a button takes its press");
  assert.equal(host.children.length, 1);
  press(b, "Enter");
  assert.equal(await answer, false, "Enter on the cancel button still cancels");

  const renaming = ask.prompt("Tên mới", "cũ");
  const p = box(host);
  let prevented = false;
  p.overlay.dispatch("mousedown", { target: p.input, preventDefault: () => { prevented = true; } });
  assert.equal(prevented, false, "a press in the field places the caret");
  press(p, "Escape");
  assert.equal(await renaming, null);
});

test("Enter on a focused button answers once: the question is not asked again by the opener", async () => {
  const host = byId("ask-host");
  const ask = createAskDialog(host);
  const bridge = recordingBridge({ list_vessels: [], clear_history: null });
  createHistoryPanel(bridge.invoke, { onShowTrack() {}, onCleared() {}, confirm: ask.confirm });
  const opener = byId("history-clear");
  opener.tagName = "BUTTON";
  for (const [how, keys, sent] of [["Enter on cancel", ["Enter"], []], ["Tab, then Enter on the yes button", ["Tab", "Enter"], ["clear_history", "list_vessels"]]]) {
    bridge.calls.length = 0;
    opener.focus();
    const clearing = opener.dispatch("click");
    await settle();
    for (const key of keys) press(box(host), key);
    await clearing;
    await settle();
    assert.equal(host.children.length, 0, how + ": no question stands");
    assert.equal(document.activeElement, opener, how + ": the focus is back on the opener");
    assert.deepEqual(bridge.calls.map(([c]) => c), sent, how);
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
  await settle();
  assert.deepEqual(bridge.calls, [], "Enter on cancel cancels");
  await again;

  const yes = byId("history-clear").dispatch("click");
  await settle();
  box(host).overlay.dispatch("keydown", { key: "Enter", target: box(host).yes });
  await yes;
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
