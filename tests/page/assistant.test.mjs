// The assistant panel over a stand-in DOM and a recording bridge: a question
// goes out with the map as the skipper sees it, the answer streams in from
// a recorded sequence of assistant events (other requests' events ignored),
// the stop button cancels that request, and the stored answer or the
// failure's text is what stays, with the fish it used. Enter sends, except
// while an input method composes; Shift+Enter is a new line.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, installDocument } from "./fake_dom.mjs";
import { setLanguage, translateDocument } from "../../dist/js/i18n.mjs";
import { applyEvent, chatRequest, createTurnState, mapContextOf, messageParts, newId } from "../../dist/js/assistant_turn.mjs";
import { fishChargedOf, previewText, titleChoice, PREVIEW_CHARS, TITLE_CHOICE_CHARS } from "../../dist/js/chats.mjs";

const byId = freshDocumentEachTest("en");
const { setUp, setUpCounting } = await import("./assistant_stage.mjs");

// What the program sends while it answers one question.
const recorded = [
  { kind: "conversation", request_id: "r1", conversation_id: "c1", title: "Wind" },
  { kind: "thinking_delta", request_id: "r1", text: "Looking " },
  { kind: "thinking_delta", request_id: "r1", text: "at the map" },
  { kind: "text_delta", request_id: "other", text: "not ours" },
  { kind: "tool_start", request_id: "r1", id: "call-1", name: "get_own_vessel_position", input: {} },
  { kind: "tool_end", request_id: "r1", id: "call-1", name: "get_own_vessel_position", ok: true, summary: "10°48'N 106°42'E" },
  { kind: "text_delta", request_id: "r1", text: "Force 6 " },
  { kind: "text_delta", request_id: "r1", text: "from the north-east." },
  { kind: "fish", request_id: "r1", fish_charged: 0.25, fish_balance: 9.75 },
];

test("a recorded event sequence builds the answer in order", () => {
  const state = createTurnState("r1");
  const applied = recorded.map((event) => applyEvent(state, event));
  assert.deepEqual(applied, [true, true, true, false, true, true, true, true, true]);
  assert.equal(state.conversationId, "c1");
  assert.deepEqual(state.parts, [
    { type: "thinking", text: "Looking at the map" },
    { type: "tool", id: "call-1", name: "get_own_vessel_position", input: {}, state: "ok", summary: "10°48'N 106°42'E" },
    { type: "text", text: "Force 6 from the north-east." },
  ]);
  assert.equal(state.fishCharged, 0.25);
  assert.equal(applyEvent(state, { kind: "billing", request_id: "r1", code: "fish_insufficient", feature: null, fish_balance: 0 }), true);
  assert.equal(state.billing.code, "fish_insufficient");
  assert.equal(applyEvent(state, { kind: "unknown", request_id: "r1" }), false);
  assert.equal(applyEvent(null, recorded[0]), false);
});

test("the map context follows the Leaflet map, longitude first", () => {
  const map = {
    getCenter: () => ({ lat: 10.8, lng: 106.7 }),
    getZoom: () => 9,
    getBounds: () => ({ getWest: () => 105, getSouth: () => 9, getEast: () => 108, getNorth: () => 12 }),
  };
  assert.deepEqual(mapContextOf(map), { center: [106.7, 10.8], zoom: 9, bounds: [105, 9, 108, 12] });
  assert.deepEqual(mapContextOf(null), {});
  assert.deepEqual(mapContextOf({ getCenter() { throw new Error("not ready"); } }), {});
  assert.deepEqual(mapContextOf({ ...map, getZoom: () => NaN }), { center: [106.7, 10.8], bounds: [105, 9, 108, 12] });
});

test("ids are accepted by the program; a stored message without parts shows its text", () => {
  for (const id of [newId(), newId(null)]) assert.match(id, /^[A-Za-z0-9_-]{1,80}$/);
  assert.deepEqual(messageParts({ text: "hi", parts: [] }), [{ type: "text", text: "hi" }]);
  const request = chatRequest({ question: "q", conversationId: "c", language: "en", context: {}, ids: { requestId: "r", userMessageId: "u", assistantMessageId: "a" } });
  assert.deepEqual(Object.keys(request), ["requestId", "conversationId", "userMessageId", "assistantMessageId", "message", "context", "language"]);
});

test("a question streams its answer, can be stopped, and the stored answer stays", async () => {
  let finish;
  const stored = {
    id: "a1", role: "assistant", text: "Force 6.", parts: [{ type: "text", text: "Force 6." }],
    meta: { fishCharged: 0.25, fishBalance: 9.75 }, createdAt: "2025-06-01T00:00:00.000Z",
  };
  const { calls, panel, send } = setUp({
    assistant_chat: () => new Promise((resolve) => { finish = () => resolve({ conversationId: "c1", title: "Wind", message: stored }); }),
    assistant_cancel: null,
    chat_list: [],
  });
  await panel.listening;
  const asking = panel.ask("  Wind tonight?  ");
  const [command, args] = calls[0];
  assert.equal(command, "assistant_chat");
  assert.deepEqual(args.request, {
    requestId: "r1", conversationId: "c1", userMessageId: "u1", assistantMessageId: "a1",
    message: "Wind tonight?", context: { center: [106.7, 10.8], zoom: 9 }, language: "en",
  });
  for (const payload of recorded) send(payload);
  const view = byId("assistant-messages");
  assert.match(view.textContent, /Wind tonight\?/);
  assert.match(view.textContent, /Looking at the map/);
  assert.match(view.textContent, /10°48'N 106°42'E/);
  assert.match(view.textContent, /Force 6 from the north-east\./);
  assert.doesNotMatch(view.textContent, /not ours/);
  assert.match(view.textContent, /0\.25 fish used/);
  assert.equal(byId("assistant-cancel").hidden, false);

  await byId("assistant-cancel").dispatch("click");
  assert.deepEqual(calls.find(([c]) => c === "assistant_cancel")[1], { requestId: "r1" });

  finish();
  await asking;
  assert.equal(byId("assistant-cancel").hidden, true);
  assert.match(view.textContent, /Force 6\./);
  assert.doesNotMatch(view.textContent, /north-east/, "the stored answer replaces the streamed one");
  assert.match(view.textContent, /0\.25 fish used/, "the stored answer keeps the fish it used");

  // The next question continues the conversation.
  panel.ask("And tomorrow?");
  assert.equal(calls.filter(([c]) => c === "assistant_chat")[1][1].request.conversationId, "c1");
});

test("a follow-up typed while the answer streams stays in the box when the answer ends", async () => {
  let finish;
  const stored = { id: "a1", role: "assistant", text: "Force 6.", parts: [{ type: "text", text: "Force 6." }], meta: {} };
  const { calls, panel, send } = setUp({
    assistant_chat: () => new Promise((resolve) => { finish = () => resolve({ conversationId: "c1", title: "Wind", message: stored }); }),
    chat_list: [],
  });
  await panel.listening;
  const question = byId("assistant-question");
  question.value = "Wind tonight?";
  const asking = byId("assistant-form").dispatch("submit");
  assert.equal(question.value, "", "the question leaves the box as it is sent");
  assert.match(byId("assistant-messages").textContent, /Wind tonight\?/, "and shows in the conversation");
  send(recorded[0]);
  send({ kind: "text_delta", request_id: "r1", text: "Force " });
  question.value = "And tomorrow morning?";
  // Enter while the answer streams sends nothing and takes nothing away.
  question.dispatch("keydown", { key: "Enter", keyCode: 13, preventDefault() {} });
  assert.equal(calls.filter(([c]) => c === "assistant_chat").length, 1);
  finish();
  await asking;
  assert.match(byId("assistant-messages").textContent, /Force 6\./);
  assert.equal(question.value, "And tomorrow morning?", "the follow-up is still there to send");
});

test("a tool chip names the tool in the page's words, not by the name the model calls it", async () => {
  setLanguage("zh-TW");
  const { panel, send } = setUp({ assistant_chat: () => new Promise(() => {}), chat_list: [] });
  await panel.listening;
  panel.ask("附近有船嗎？");
  send({ kind: "conversation", request_id: "r1", conversation_id: "c1", title: "船" });
  send({ kind: "tool_start", request_id: "r1", id: "call-1", name: "list_nearby_vessels", input: {} });
  send({ kind: "tool_start", request_id: "r1", id: "call-2", name: "a_tool_from_later", input: {} });
  const chips = () => byId("assistant-messages").children.at(-1).children.filter((node) => /\bchip\b/.test(node.className));
  assert.deepEqual(chips().map((chip) => [chip.textContent, chip.title]), [
    ["附近船舶", "附近船舶"],
    ["a_tool_from_later", "a_tool_from_later"], // one the page does not know keeps the program's name
  ]);
  send({ kind: "tool_end", request_id: "r1", id: "call-1", name: "list_nearby_vessels", ok: true, summary: "12 艘船，20 海里內" });
  assert.deepEqual([chips()[0].textContent, chips()[0].title], ["12 艘船，20 海里內", "附近船舶"]);
});

const SIGN_IN = "Sign in to your Sondrel account to use the AI Assistant.";
const OUT_OF_FISH = "You are out of fish for the AI Assistant. Top up fish to continue.";

// Every line of the panel that shows `text`.
function linesShowing(text) {
  const lines = [byId("assistant-status"), byId("assistant-message")].filter((line) => !line.hidden && line.textContent === text);
  const thread = byId("assistant-messages").textContent.split(text).length - 1;
  return lines.length + thread;
}

test("a question refused before it was sent stays in the box, and the line beside the box says why, as the status line does", async () => {
  const unreachable = "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.";
  // [the page's language, the program's refusal (its status says the same), the line beside the box]
  const cases = [
    ["en", SIGN_IN, SIGN_IN],
    // The program words the prompt to sign in in English for Chinese.
    ["zh-CN", SIGN_IN, "登录 Sondrel 账户后即可使用 AI 助手。"],
    ["vi", unreachable, unreachable],
  ];
  for (const [language, refusal, shown] of cases) {
    installDocument();
    setLanguage(language);
    const { calls, panel } = setUp({
      assistant_chat: async () => { throw refusal; },
      assistant_status: { signedIn: refusal !== SIGN_IN, message: refusal },
      chat_list: [],
    });
    await panel.listening;
    const question = byId("assistant-question");
    question.value = "Wind tonight?";
    await byId("assistant-form").dispatch("submit");
    assert.equal(calls.filter(([c]) => c === "assistant_chat").length, 1, language);
    assert.equal(question.value, "Wind tonight?", language + ": nothing was sent, so nothing is lost");
    assert.doesNotMatch(byId("assistant-messages").textContent, /Wind tonight/, language + ": no question in the thread that the program never stored");
    assert.equal(byId("assistant-status").textContent, shown, language);
    // The status line stands at the panel's head, out of view at the end of a long conversation.
    const line = byId("assistant-message");
    assert.equal(line.hidden, false, language + ": beside the box as well");
    assert.equal(line.textContent, shown, language);
    assert.match(line.className, /error/, language);
  }
});

test("the program's prompt to sign in, which it words in English for Chinese, reads in the page's language", async () => {
  setLanguage("zh-CN");
  let statusFails = false;
  const { panel } = setUp({
    assistant_chat: async () => { throw SIGN_IN; },
    assistant_status: () => {
      if (statusFails) throw "Cannot reach the Sondrel server.";
      return { signedIn: false, message: SIGN_IN };
    },
    chat_list: [],
  });
  await panel.listening;
  panel.load();
  await new Promise((resolve) => setImmediate(resolve));
  const status = byId("assistant-status");
  assert.equal(status.textContent, "登录 Sondrel 账户后即可使用 AI 助手。");
  assert.match(status.className, /error/);

  // The note after a question sent signed out, when the status line cannot say it.
  statusFails = true;
  byId("assistant-question").value = "今晚的风？";
  await byId("assistant-form").dispatch("submit");
  const line = byId("assistant-message");
  assert.equal(line.textContent, "登录 Sondrel 账户后即可使用 AI 助手。");
  setLanguage("zh-TW");
  translateDocument(document);
  assert.equal(line.textContent, "登入 Sondrel 帳戶後即可使用 AI 助理。", "it follows a change of language");
});

test("a failure after the question was stored is in the thread and said once; the box is emptied", async () => {
  const { panel, send } = setUp({
    assistant_chat: async () => {
      send({ kind: "conversation", request_id: "r1", conversation_id: "c1", title: "Wind" });
      send({ kind: "billing", request_id: "r1", code: "fish_insufficient", feature: null, fish_balance: 0 });
      throw OUT_OF_FISH;
    },
    assistant_status: { signedIn: true, message: OUT_OF_FISH },
    chat_list: [],
  });
  await panel.listening;
  byId("assistant-question").value = "Wind?";
  await byId("assistant-form").dispatch("submit");
  assert.match(byId("assistant-messages").textContent, /Wind\?/);
  assert.equal(byId("assistant-question").value, "", "the question is in the conversation now");
  assert.equal(byId("assistant-status").textContent, OUT_OF_FISH);
  assert.equal(byId("assistant-message").hidden, true);
});

test("a failure the status does not explain stays beside the box and follows the language", async () => {
  const busy = "Another AI request is still running. Wait for it to finish.";
  const waits = {
    en: "The question that was not sent comes back to the box once the question in it has gone.",
    vi: "Câu hỏi chưa gửi được sẽ trở lại ô khi câu hỏi trong ô đã gửi đi.",
  };
  // [what is typed in the box while the question is out, the box after,
  // the line in English, the line once the page is in Vietnamese]
  const cases = [
    ["", "Wind?", busy, "Câu hỏi chưa gửi được; câu hỏi vẫn còn trong ô để gửi lại."],
    // The question waits for the box, and the line says why and that it waits.
    ["Wind tomorrow?", "Wind tomorrow?", busy + "\n" + waits.en, waits.vi],
  ];
  for (const [typed, box, english, vietnamese] of cases) {
    installDocument();
    setLanguage("en");
    const { calls, panel } = setUp({
      assistant_chat: async () => { throw busy; },
      assistant_status: ({ language }) => ({ signedIn: true, message: null, language }),
      chat_list: [],
    });
    await panel.listening;
    const question = byId("assistant-question");
    question.value = "Wind?";
    const asking = byId("assistant-form").dispatch("submit");
    question.value = typed;
    await asking;
    assert.equal(question.value, box, typed);
    const line = byId("assistant-message");
    assert.equal(line.textContent, english, typed);
    assert.match(line.className, /error/);
    assert.equal(byId("assistant-status").textContent, "The AI assistant is ready.");

    setLanguage("vi");
    translateDocument(document);
    panel.rerender();
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(line.textContent, vietnamese, typed + ": the page's own words, not the old language");
    assert.equal(byId("assistant-status").textContent, "Trợ lý AI đã sẵn sàng.");
    assert.deepEqual(calls.filter(([c]) => c === "assistant_status").at(-1)[1], { language: "vi" }, "the status is asked again");
    setLanguage("en");
    translateDocument(document);
    assert.equal(line.textContent, english, typed + ": back in the language it was worded in");
  }
});

test("an empty question is not sent; the status line and stored conversations are read", async () => {
  const conversation = { id: "c9", title: "Old", createdAt: "", updatedAt: "" };
  const { calls, panel } = setUp({
    assistant_status: { reachable: true, signedIn: true, configured: true, model: "m", message: null },
    chat_list: [{ ...conversation, messageCount: 1, preview: "" }],
    chat_get: {
      conversation,
      messages: [
        { id: "m1", role: "user", text: "Earlier question", parts: [], meta: {}, createdAt: "" },
        { id: "m2", role: "assistant", text: "Earlier answer", parts: [], meta: { fishCharged: 1.5, fishBalance: null }, createdAt: "" },
        { id: "m3", role: "assistant", text: "Free answer", parts: [], meta: { fishCharged: null }, createdAt: "" },
      ],
    },
  });
  await panel.ask("   ");
  assert.equal(calls.length, 0);
  panel.load();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(calls.find(([c]) => c === "assistant_status")[1], { language: "en" });
  assert.equal(byId("assistant-status").textContent, "The AI assistant is ready.");
  const picker = byId("assistant-conversation");
  assert.equal(picker.children.length, 2);
  picker.value = "c9";
  await picker.dispatch("change");
  assert.deepEqual(calls.find(([c]) => c === "chat_get")[1], { id: "c9" });
  assert.match(byId("assistant-messages").textContent, /Earlier question/);
  const shown = byId("assistant-messages").children.map((node) => node.textContent);
  assert.match(shown[1], /Earlier answer.*1\.5 fish used/, "a reopened conversation shows the fish used");
  assert.doesNotMatch(shown[2], /fish used/);
});

test("the fish of a stored message, and a conversation's title as one short line of the picker", () => {
  assert.equal(fishChargedOf({ meta: { fishCharged: 0 } }), 0);
  assert.equal(fishChargedOf({ meta: { fishCharged: 0.13 } }), 0.13);
  for (const meta of [undefined, null, {}, { fishCharged: null }, { fishCharged: "1" }, []]) {
    assert.equal(fishChargedOf({ meta }), null, JSON.stringify(meta));
  }
  assert.equal(titleChoice("Gió đêm nay?"), "Gió đêm nay?");
  const long = "Ở ".repeat(100).trim(); // 199 characters
  const cut = titleChoice(long);
  assert.ok(Array.from(cut).length <= TITLE_CHOICE_CHARS);
  assert.ok(cut.endsWith("Ở…"), cut);
  assert.equal(titleChoice("a\n  b"), "a b", "one line");
  assert.equal(Array.from(titleChoice("😀".repeat(200))).length, TITLE_CHOICE_CHARS, "cut between characters");
});

test("a long title is cut in the picker and whole in its tooltip", async () => {
  const title = "Bãi nào tốt cho câu mực đêm nay ở phía đông nam Côn Đảo, ".repeat(4).trim();
  const { panel } = setUp({ assistant_status: { message: null }, chat_list: [{ id: "c1", title, createdAt: "", updatedAt: "" }] });
  panel.load();
  await new Promise((resolve) => setImmediate(resolve));
  const option = byId("assistant-conversation").children[1];
  assert.equal(option.textContent, titleChoice(title));
  assert.equal(option.title, title);
});

test("Enter sends the question; Shift+Enter and an Enter that ends a composition do not", async () => {
  const { calls } = setUp({ assistant_chat: () => new Promise(() => {}), chat_list: [] });
  const question = byId("assistant-question");
  question.value = "Gió?";
  // The answer never comes here, so the press is not awaited.
  const press = (event) => {
    let prevented = false;
    question.dispatch("keydown", { key: "Enter", keyCode: 13, preventDefault: () => { prevented = true; }, ...event });
    return prevented;
  };
  assert.equal(press({ shiftKey: true }), false, "a new line");
  assert.equal(press({ isComposing: true }), false);
  assert.equal(press({ keyCode: 229 }), false, "WebKit's keydown that ends a composition");
  assert.equal(press({ key: "a", keyCode: 65 }), false);
  assert.equal(calls.filter(([c]) => c === "assistant_chat").length, 0);
  assert.equal(press({}), true, "no line break is typed");
  assert.equal(calls.filter(([c]) => c === "assistant_chat").length, 1);
  assert.equal(calls.find(([c]) => c === "assistant_chat")[1].request.message, "Gió?");
});

test("the panel follows a growing answer only while the skipper reads at its end", async () => {
  const { panel, send } = setUp({ assistant_chat: () => new Promise(() => {}), chat_list: [] });
  await panel.listening;
  // The panel's scroll box: 1000 px of chat seen through 400 px, read back at the top.
  const box = byId("panel-assistant");
  Object.assign(box, { scrollHeight: 1000, clientHeight: 400, scrollTop: 0 });
  panel.ask("Wind tonight?");
  assert.equal(box.scrollTop, 1000, "a new question shows its end");

  box.scrollHeight = 1200;
  box.scrollTop = 800; // at the end: 1200 - 800 - 400 = 0
  send(recorded[0]);
  assert.equal(box.scrollTop, 1200, "the answer is followed");

  box.scrollTop = 100; // scrolled back up to read
  send(recorded[6]);
  assert.equal(box.scrollTop, 100, "an earlier line being read stays in view");
});

test("a preview the program cut ends at a word, with an ellipsis", () => {
  const answer = "Gió đông bắc cấp 6, biển động mạnh; sóng cao 2 đến 3 m. ".repeat(5);
  const cut = Array.from(answer).slice(0, PREVIEW_CHARS).join(""); // as chat_list answers it
  const shown = previewText(cut);
  assert.ok(shown.endsWith("…"), shown);
  assert.ok(cut.startsWith(shown.slice(0, -1)), "nothing but the ellipsis is added");
  const last = shown.slice(0, -1).split(/\s+/).at(-1);
  assert.ok(answer.split(/\s+/).includes(last.replace(/[,;.]$/, "")), "the last word is whole: " + last);
  assert.doesNotMatch(shown, /[\s,;.]…$/, "no blank or comma before the ellipsis");
  const midWord = "Gió đông bắc cấp 6 ".repeat(8) + "ngoài kh"; // cut inside "khơi"
  assert.equal(Array.from(midWord).length, PREVIEW_CHARS);
  assert.equal(previewText(midWord), "Gió đông bắc cấp 6 ".repeat(8) + "ngoài…");
  assert.equal(previewText("Gió nhẹ."), "Gió nhẹ.", "a shorter preview is whole");
  assert.equal(Array.from(previewText("ở".repeat(PREVIEW_CHARS))).length, PREVIEW_CHARS, "one long word is cut between characters");
});

test("a failure the program stored is said once, in the conversation, not again under it", async () => {
  const failure = "The AI gateway answered 502: Bad Gateway.";
  const { panel, send } = setUpCounting({
    assistant_chat: async ({ request }) => {
      send({ kind: "conversation", request_id: request.requestId, conversation_id: request.conversationId, title: "Wind" });
      throw failure;
    },
    assistant_status: { signedIn: true, message: null },
    chat_list: [],
  });
  await panel.listening;
  byId("assistant-question").value = "Wind?";
  await byId("assistant-form").dispatch("submit");
  await new Promise((resolve) => setImmediate(resolve));
  assert.match(byId("assistant-messages").textContent, /Wind\?/);
  assert.equal(linesShowing(failure), 1);
  assert.equal(byId("assistant-message").hidden, true);
  assert.equal(byId("assistant-question").value, "", "the question is in the conversation");
});

test("a conversation deleted elsewhere leaves the panel, and the next question starts a new one", async () => {
  const old = { id: "c9", title: "Old", createdAt: "", updatedAt: "" };
  let listed = [{ ...old, messageCount: 2, preview: "Earlier answer" }];
  const { calls, panel, asked } = setUpCounting({
    assistant_status: { signedIn: true, message: null },
    chat_list: () => listed,
    chat_get: {
      conversation: old,
      messages: [
        { id: "m1", role: "user", text: "Earlier question", parts: [], meta: {}, createdAt: "" },
        { id: "m2", role: "assistant", text: "Earlier answer", parts: [], meta: {}, createdAt: "" },
      ],
    },
    assistant_chat: ({ request }) => ({
      conversationId: request.conversationId, title: "Next",
      message: { id: request.assistantMessageId, role: "assistant", text: "Fresh answer", parts: [], meta: {} },
    }),
  });
  panel.load();
  await new Promise((resolve) => setImmediate(resolve));
  const picker = byId("assistant-conversation");
  picker.value = "c9";
  await picker.dispatch("change");
  assert.match(byId("assistant-messages").textContent, /Earlier answer/);

  listed = [];
  const reads = calls.filter(([c]) => c === "chat_list").length;
  await panel.forget("c9");
  assert.equal(byId("assistant-messages").textContent, "", "nothing of it stays on screen");
  assert.equal(picker.value, "");
  assert.deepEqual(picker.children.map((option) => option.attributes.value), [""]);
  assert.equal(calls.filter(([c]) => c === "chat_list").length, reads + 1, "the picker is read again");

  await panel.ask("Next question?");
  const [request] = asked();
  assert.notEqual(request.conversationId, "c9", "never under the deleted id");
  assert.doesNotMatch(byId("assistant-messages").textContent, /Earlier/);
  assert.match(byId("assistant-messages").textContent, /Next question\?.*Fresh answer/);

  // Another conversation deleted: the open one stays.
  await panel.forget("c1");
  assert.match(byId("assistant-messages").textContent, /Fresh answer/);
});

test("a conversation deleted while it is answered stops the answer, leaves nothing of it and holds nothing back", async () => {
  const other = { id: "c9", title: "Old", createdAt: "", updatedAt: "" };
  let fail;
  const { calls, panel, asked, send } = setUpCounting({
    assistant_status: { signedIn: true, message: null },
    chat_list: [{ ...other, messageCount: 1, preview: "" }],
    chat_get: { conversation: other, messages: [{ id: "m1", role: "user", text: "Earlier question", parts: [], meta: {}, createdAt: "" }] },
    assistant_cancel: null,
    assistant_chat: () => new Promise((_, reject) => { fail = reject; }),
  });
  await panel.listening;
  const asking = panel.ask("Wind tonight?");
  const [request] = asked();
  send({ kind: "conversation", request_id: request.requestId, conversation_id: request.conversationId, title: "Wind" });
  send({ kind: "text_delta", request_id: request.requestId, text: "Force 6" });
  assert.match(byId("assistant-messages").textContent, /Force 6/);

  await panel.forget(request.conversationId);
  assert.deepEqual(calls.find(([c]) => c === "assistant_cancel")[1], { requestId: request.requestId });
  assert.equal(byId("assistant-messages").textContent, "");
  assert.equal(byId("assistant-cancel").hidden, true);
  send({ kind: "text_delta", request_id: request.requestId, text: " from the north" });
  assert.equal(byId("assistant-messages").textContent, "", "what the stopped turn still sends is not shown");

  // The program has not ended the dropped turn yet; the picker opens
  // another conversation all the same.
  const picker = byId("assistant-conversation");
  picker.value = "c9";
  await picker.dispatch("change");
  assert.match(byId("assistant-messages").textContent, /Earlier question/);

  // The program could not store the answer in a conversation that is gone.
  fail("FOREIGN KEY constraint failed");
  assert.equal(await asking, true);
  assert.match(byId("assistant-messages").textContent, /^You ?Earlier question$/);
  assert.equal(byId("assistant-message").hidden, true, "no failure for a question the skipper threw away");
  assert.equal(picker.value, "c9");

  panel.ask("Wind tomorrow?");
  assert.equal(asked()[1].conversationId, "c9");
});

test("the status line is read again after an answer, so an old failure does not stand above it", async () => {
  const unreachable = "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.";
  let reachable = false;
  const { panel } = setUpCounting({
    assistant_status: () => ({ signedIn: true, message: reachable ? null : unreachable }),
    chat_list: [],
    assistant_chat: ({ request }) => {
      reachable = true; // the network came back meanwhile
      return {
        conversationId: request.conversationId, title: "Wind",
        message: { id: request.assistantMessageId, role: "assistant", text: "Force 5.", parts: [], meta: {} },
      };
    },
  });
  panel.load();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(byId("assistant-status").textContent, unreachable);
  await panel.ask("Wind tonight?");
  assert.match(byId("assistant-messages").textContent, /Force 5\./);
  assert.equal(byId("assistant-status").textContent, "The AI assistant is ready.");
});

test("a zone archived or a drawing given up leaves the zone picker at once", async () => {
  const saved = { key: "saved:z1", id: "z1", name: "Hòn Tre", label: "Hòn Tre", ring: [[12, 109], [12, 109.5], [12.5, 109.5]], drawn: false };
  let zones = [saved];
  const { panel, asked } = setUpCounting({ assistant_chat: () => new Promise(() => {}), chat_list: [] }, () => zones);
  const picker = byId("assistant-zone");
  panel.zonesChanged();
  picker.value = "saved:z1";
  await picker.dispatch("change");
  zones = [];
  panel.zonesChanged();
  assert.equal(picker.value, "");
  assert.deepEqual(picker.children.map((option) => option.attributes.value), [""]);
  panel.ask("Cá ở đâu?");
  assert.equal(asked()[0].context.zone, undefined, "no zone goes with the question");
});
