// The assistant panel while an answer runs, over a stand-in DOM and a
// recording bridge whose answers the test ends itself: signing out stops the
// answer and lets it go at once (nothing of it comes back on screen, the box
// keeps what was typed, and the conversation read again shows what the
// program stored); a question sent after Stop goes as soon as the stopped
// answer has ended, with what the box holds then, and one sent while an
// answer runs unstopped says why it waits; after Stop, Enter sends from the
// box wherever the focus was left; a question the program did not take
// (stopped or not, dropped at sign-out) comes back to the box once the box
// is free, with any others that wait in the order they were asked, and the
// line says why; an answer dropped after Stop leaves no promise to send
// behind; a Stop the program refuses leaves the answer running; a double
// click on Stop stops one answer; the conversation picker is closed while
// an answer runs and always names the conversation shown.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, installDocument } from "./fake_dom.mjs";
import { setLanguage, translateDocument } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("en");
const { setUp, setUpCounting } = await import("./assistant_stage.mjs");

const settle = () => new Promise((resolve) => setImmediate(resolve));
const SIGN_IN = "Sign in to your Sondrel account to use the AI Assistant.";
const WORKING = "Answering…";
const STOPPED = "Answer stopped.";
const UNREACHABLE = "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.";
const WAITS = "The question that was not sent comes back to the box once the question in it has gone.";
const BACK = "The question that was not sent is back in the box to send again.";
const BOTH_BACK = "The questions that were not sent are back in the box to send again.";

// Questions whose answers wait until the test gives them: `held` are the
// requests in the order they were sent, each with `stop()` (the program's
// stored answer for a cancelled turn), `answer(text)` and `fail(text)`.
function heldChat() {
  const held = [];
  const chat = ({ request }) => new Promise((resolve, reject) => {
    const reply = (text, cancelled) => resolve({
      conversationId: request.conversationId, title: "Wind",
      message: { id: request.assistantMessageId, role: "assistant", text, parts: text ? [{ type: "text", text }] : [], meta: { cancelled } },
    });
    held.push({ request, stop: () => reply("", true), answer: (text) => reply(text, false), fail: reject });
  });
  return { held, chat };
}

const earlier = { id: "c9", title: "Old", createdAt: "", updatedAt: "" };
const earlierMessages = [
  { id: "m1", role: "user", text: "Earlier question", parts: [], meta: {}, createdAt: "" },
  { id: "m2", role: "assistant", text: "Earlier answer", parts: [], meta: {}, createdAt: "" },
];

async function openInPicker(id) {
  const picker = byId("assistant-conversation");
  picker.value = id;
  await picker.dispatch("change");
}

const pressEnter = () => byId("assistant-question").dispatch("keydown", { key: "Enter", keyCode: 13 });
const thread = () => byId("assistant-messages").textContent;
const line = () => (byId("assistant-message").hidden ? "" : byId("assistant-message").textContent);
// A case of a table gets a document of its own, so that no panel of an
// earlier case hears its events.
const freshCase = () => {
  installDocument();
  setLanguage("en");
};
// A fresh panel (signed in or not, as the status says) that has sent
// "Wind tonight?" from its box, the answer held; the page in `language`.
async function askedAndHeld(status, language = "en") {
  freshCase();
  setLanguage(language);
  const { held, chat } = heldChat();
  const stage = setUpCounting({ assistant_status: status, chat_list: [], assistant_cancel: null, assistant_chat: chat });
  await stage.panel.listening;
  const box = byId("assistant-question");
  box.value = "Wind tonight?";
  const asking = byId("assistant-form").dispatch("submit");
  return { ...stage, held, box, asking, request: stage.asked()[0] };
}
const cancels = (calls) => calls.filter(([c]) => c === "assistant_cancel").map(([, args]) => args.requestId);

// The picker names the conversation shown, with an option of that value.
function assertPickerShows(id, why) {
  const picker = byId("assistant-conversation");
  assert.equal(picker.value, id, why);
  assert.ok(picker.children.some((option) => option.attributes.value === id), why + ": no option " + id);
}

test("signing out stops the answer at once; nothing of it comes back, and the conversation read again shows what was stored", async () => {
  const { held, chat } = heldChat();
  const stored = [...earlierMessages];
  const { calls, panel, asked, send } = setUpCounting({
    assistant_status: { signedIn: false, message: SIGN_IN },
    chat_list: [{ ...earlier, messageCount: 2, preview: "" }],
    chat_get: () => ({ conversation: earlier, messages: [...stored] }),
    assistant_cancel: null,
    assistant_chat: chat,
  });
  await panel.listening;
  await openInPicker("c9");
  const box = byId("assistant-question");
  box.value = "Wind tonight?";
  const asking = byId("assistant-form").dispatch("submit");
  const [request] = asked();
  send({ kind: "conversation", request_id: request.requestId, conversation_id: "c9", title: "Old" });
  send({ kind: "text_delta", request_id: request.requestId, text: "Force 6" });
  box.value = "And tomorrow?"; // typed while it streams

  panel.sessionChanged({ signedIn: true, user: { username: "skipper" } });
  assert.deepEqual(cancels(calls), [], "a session read that finds the skipper signed in stops nothing");

  panel.sessionChanged({ signedIn: false, message: SIGN_IN });
  assert.deepEqual(cancels(calls), [request.requestId], "the program is asked to stop that question");
  assert.equal(byId("assistant-cancel").hidden, true);
  assert.doesNotMatch(thread(), /Force 6|Wind tonight|Answering/, "nothing of the dropped answer stays on screen");
  assert.match(thread(), /Earlier answer/, "the conversation stays open");
  assert.equal(byId("assistant-conversation").disabled, false);
  assert.equal(box.value, "And tomorrow?", "nothing typed is lost");

  // What the program still sends of it, and its stored answer.
  send({ kind: "text_delta", request_id: request.requestId, text: " from the north" });
  stored.push({ id: request.userMessageId, role: "user", text: "Wind tonight?", parts: [], meta: {}, createdAt: "" });
  stored.push({ id: request.assistantMessageId, role: "assistant", text: "Force 6", parts: [], meta: { cancelled: true }, createdAt: "" });
  held[0].stop();
  await asking;
  await settle();
  assert.doesNotMatch(thread(), /Force 6|from the north|Wind tonight/, "the late answer does not come back by itself");
  assert.equal(box.value, "And tomorrow?");
  assertPickerShows("c9", "the picker still names the open conversation");

  // The panel shown again (after signing in): the conversation is read again.
  const reads = calls.filter(([c]) => c === "chat_get").length;
  panel.load();
  await settle();
  assert.equal(calls.filter(([c]) => c === "chat_get").length, reads + 1);
  assert.match(thread(), new RegExp("Earlier answer.*Wind tonight\\?.*Force 6" + STOPPED.replace(".", "\\.")));
  panel.load();
  await settle();
  assert.equal(calls.filter(([c]) => c === "chat_get").length, reads + 1, "read once, not each time the panel is shown");
});

test("a question dropped at sign-out that the program never took comes back to the box, at once or once the box is free", async () => {
  // [what the program made of the question, the box when it ended, the
  // box and the line then]
  const cases = [
    ["not taken", "", "Wind tonight?", SIGN_IN],
    ["not taken", "Typed since", "Typed since", SIGN_IN + "\n" + WAITS],
    ["stored", "", "", ""],
  ];
  for (const [outcome, typed, after, says] of cases) {
    const name = outcome + ", box " + JSON.stringify(typed);
    const { panel, send, held, box, asking, request, asked } = await askedAndHeld({ signedIn: false, message: SIGN_IN });
    if (outcome === "stored") send({ kind: "conversation", request_id: request.requestId, conversation_id: request.conversationId, title: "Wind" });
    panel.signedOut();
    box.value = typed;
    if (outcome === "stored") held[0].stop();
    else held[0].fail(SIGN_IN);
    await asking;
    assert.equal(box.value, after, name);
    assert.equal(thread(), "", name);
    assert.equal(line(), says, name);
    if (!typed) continue;
    // What was typed since goes, and is answered: the dropped one comes back.
    pressEnter();
    held[1].answer("Calm.");
    await settle();
    assert.equal(asked()[1].message, "Typed since", name);
    assert.equal(box.value, "Wind tonight?", name + ": back once the box is free");
    assert.equal(line(), SIGN_IN + "\n" + BACK, name);
  }
});

test("a question sent after Stop goes once the stopped answer has ended, with what the box holds then", async () => {
  // [what is done while the stopped answer ends, the question sent after it or null]
  const cases = [
    ["Enter before Stop only", null],
    ["Enter after Stop", "And tomorrow?"],
    ["Send after Stop", "And tomorrow?"],
    ["Enter after Stop, then edited", "And the day after?"],
    ["Enter after Stop, then emptied", null],
  ];
  for (const [steps, expected] of cases) {
    const { calls, asked, send, held, box, asking, request: first } = await askedAndHeld({ signedIn: true, message: null });
    const stop = byId("assistant-cancel");
    send({ kind: "conversation", request_id: first.requestId, conversation_id: first.conversationId, title: "Wind" });
    box.value = "And tomorrow?";
    if (steps.startsWith("Enter before Stop")) {
      await pressEnter();
      assert.equal(line(), "The assistant is still answering: wait for it or press Stop, then send again.", steps);
    }
    assert.equal(stop.textContent, "Stop");
    await stop.dispatch("click");
    assert.deepEqual(cancels(calls), [first.requestId], steps);
    assert.equal(stop.hidden, false, steps + ": the answer has not ended yet");
    assert.equal(stop.disabled, true, steps);
    assert.equal(stop.textContent, "Stopping…", steps);
    await stop.dispatch("click");
    assert.equal(cancels(calls).length, 1, steps + ": Stop is pressed once");
    if (!steps.startsWith("Enter before Stop")) {
      assert.equal(line(), "", steps + ": the note about the running answer went with it");
      if (steps.startsWith("Send")) await byId("assistant-form").dispatch("submit");
      else await pressEnter();
      await pressEnter(); // pressed again while it waits
      assert.equal(asked().length, 1, steps + ": nothing goes while the stopped answer ends");
      assert.equal(box.value, "And tomorrow?", steps + ": the box shows it until it goes");
      assert.equal(line(), "The question will be sent as soon as the answer has stopped.", steps);
    }
    if (steps.endsWith("edited")) box.value = "And the day after?";
    if (steps.endsWith("emptied")) box.value = "   ";
    held[0].stop();
    await asking;
    await settle();
    assert.match(thread(), new RegExp("Wind tonight\\?.*" + STOPPED.replace(".", "\\.")), steps);
    const next = asked().slice(1).map((request) => request.message);
    assert.deepEqual(next, expected === null ? [] : [expected], steps);
    if (expected === null) {
      assert.equal(box.value, steps.endsWith("emptied") ? "   " : "And tomorrow?", steps + ": nothing typed is lost");
      assert.equal(line(), "", steps);
      assert.equal(stop.hidden, true, steps);
    } else {
      assert.equal(asked()[1].conversationId, first.conversationId, steps + ": it follows the stopped one");
      assert.equal(box.value, "", steps);
      assert.equal(line(), "", steps);
      assert.match(thread(), new RegExp(STOPPED.replace(".", "\\.") + ".*" + expected.replace("?", "\\?")), steps);
      assert.equal(stop.textContent, "Stop", steps + ": the next answer can be stopped");
      assert.equal(stop.disabled, false, steps);
    }
  }
});

test("an answer that ends unstopped sends nothing that was held back", async () => {
  const { held, asked, box, asking } = await askedAndHeld({ signedIn: true, message: null });
  box.value = "And tomorrow?";
  await pressEnter();
  assert.match(line(), /still answering/);
  held[0].answer("Force 5.");
  await asking;
  await settle();
  assert.equal(asked().length, 1);
  assert.equal(box.value, "And tomorrow?");
  assert.equal(line(), "");
});

test("the picker is closed while an answer runs and always names the conversation shown", async () => {
  const { held, chat } = heldChat();
  const listed = [{ ...earlier, messageCount: 2, preview: "" }, { id: "c8", title: "Tuna", createdAt: "", updatedAt: "" }];
  let giveList = null; // gives a held chat_list its answer
  let readSlowly = null; // gives a held chat_get its answer
  const { calls, panel, asked } = setUpCounting({
    assistant_status: { signedIn: true, message: null },
    chat_list: () => (giveList ? new Promise((resolve) => { giveList = () => resolve(listed); }) : listed),
    chat_get: ({ id }) => {
      const answer = id === "c9" ? { conversation: earlier, messages: earlierMessages }
        : { conversation: { id, title: "Tuna" }, messages: [{ id: "t1", role: "user", text: "Tuna?", parts: [], meta: {} }] };
      if (!readSlowly) return answer;
      return new Promise((resolve) => { readSlowly = () => resolve(answer); });
    },
    assistant_cancel: null,
    assistant_chat: chat,
  });
  await panel.listening;
  panel.load();
  await settle();
  const picker = byId("assistant-conversation");
  await openInPicker("c9");
  assert.equal(picker.disabled, false);
  assert.equal(picker.title, "");

  let asking = panel.ask("Wind tonight?");
  assert.equal(picker.disabled, true);
  assert.equal(picker.title, "A question is being answered: wait for the answer or press Stop to choose another conversation.");
  assertPickerShows("c9", "during the answer");
  // A choice that reaches it all the same is not taken, and not kept.
  const reads = calls.filter(([c]) => c === "chat_get").length;
  await openInPicker("c8");
  assert.equal(calls.filter(([c]) => c === "chat_get").length, reads);
  assertPickerShows("c9", "a choice during the answer");
  assert.match(thread(), /Earlier answer.*Wind tonight/);
  held[0].answer("Force 5.");
  await asking;
  assert.equal(picker.disabled, false);
  assert.equal(picker.title, "");
  assertPickerShows("c9", "after the answer");

  // A new conversation is named as soon as its answer ends, before the list is read again.
  await openInPicker("");
  giveList = () => {};
  asking = panel.ask("Squid?");
  assertPickerShows("", "a new conversation being answered");
  const [, second] = asked();
  held[1].answer("Near Hòn Tre.");
  await settle();
  assertPickerShows(second.conversationId, "the new conversation, before chat_list answers");
  giveList();
  giveList = null;
  await asking;

  // Dropped at sign-out or at a delete: open again at once.
  for (const drop of [() => panel.signedOut(), () => panel.forget(asked().at(-1).conversationId)]) {
    panel.ask("Rain?");
    assert.equal(picker.disabled, true);
    await drop();
    await settle();
    assert.equal(picker.disabled, false);
    assert.equal(picker.title, "");
  }

  // A question sent while a chosen conversation is still being read goes
  // into the one shown, which stays shown.
  await openInPicker("c9");
  readSlowly = () => {};
  const opening = openInPicker("c8");
  panel.ask("Wind tomorrow?");
  assert.equal(asked().at(-1).conversationId, "c9");
  readSlowly();
  await opening;
  assertPickerShows("c9", "a reading that came back during the answer");
  assert.match(thread(), /Earlier answer.*Wind tomorrow\?/);
  assert.doesNotMatch(thread(), /Tuna\?/);
});

// Enter pressed where the focus is, as the keyboard sends it.
const pressEnterWhereFocused = () => document.activeElement.dispatch("keydown", { key: "Enter", keyCode: 13 });

test("after Stop, Enter sends from the box: the focus does not stay on the Stop button that goes", async () => {
  // [how the focus came to Stop, what the answer does then]
  const cases = [
    ["a click, which in WebKitGTK focuses the button", "stopped"],
    ["Tab, and the answer ends unstopped", "answered"],
  ];
  for (const [how, ending] of cases) {
    const { asked, held, box, asking } = await askedAndHeld({ signedIn: true, message: null });
    const stop = byId("assistant-cancel");
    stop.focus();
    if (ending === "stopped") await stop.dispatch("click");
    assert.equal(document.activeElement, ending === "stopped" ? box : stop, how);
    box.value = "And tomorrow?";
    if (ending === "stopped") {
      pressEnterWhereFocused();
      assert.equal(line(), "The question will be sent as soon as the answer has stopped.", how);
      held[0].stop();
    } else {
      held[0].answer("Force 5.");
    }
    await asking;
    await settle();
    assert.equal(document.activeElement, box, how + ": the box has the focus once the answer has ended");
    if (ending === "answered") {
      assert.equal(stop.hidden, true, how);
      pressEnterWhereFocused();
    }
    assert.deepEqual(asked().slice(1).map((request) => request.message), ["And tomorrow?"], how);
  }
});

test("a stopped question the program did not take is never lost: it comes back to the box once the box is free", async () => {
  // What the skipper does after Stop, what the follow-up sent once the
  // stopped question has failed meets, and the box and the line then.
  const cases = [
    { box: "", enter: false, meets: null, after: "Wind tonight?", says: UNREACHABLE },
    { box: "And tomorrow?", enter: true, emptied: true, meets: null, after: "Wind tonight?", says: UNREACHABLE },
    { box: "And tomorrow?", enter: true, meets: "an answer", after: "Wind tonight?", says: UNREACHABLE + "\n" + BACK },
    // Both come back, in the order they were asked.
    { box: "And tomorrow?", enter: true, meets: "the same refusal", after: "Wind tonight?\n\nAnd tomorrow?", says: UNREACHABLE + "\n" + BOTH_BACK },
    { box: "And tomorrow?", enter: true, meets: "an answer", typed: "And the day after?", after: "And the day after?", says: UNREACHABLE + "\n" + WAITS },
    { box: "And tomorrow?", enter: false, meets: null, after: "And tomorrow?", says: UNREACHABLE + "\n" + WAITS },
  ];
  for (const { box: typedAtStop, enter, emptied, meets, typed, after, says } of cases) {
    const name = JSON.stringify({ typedAtStop, enter, emptied, meets, typed });
    const { asked, held, box, asking } = await askedAndHeld({ signedIn: true, message: null });
    await byId("assistant-cancel").dispatch("click");
    box.value = typedAtStop;
    if (enter) await pressEnter();
    if (emptied) box.value = "   ";
    // The stopped question fails before the program stored it: a token
    // refresh that could not reach the service.
    held[0].fail(UNREACHABLE);
    await asking;
    await settle();
    assert.doesNotMatch(thread(), /Wind tonight/, name + ": never stored, never in the thread");
    assert.equal(asked().length, meets ? 2 : 1, name);
    if (meets) {
      assert.equal(asked()[1].message, "And tomorrow?", name + ": the follow-up went, as the line said it would");
      assert.equal(box.value, "", name + ": the box is the skipper's while the follow-up is answered");
      assert.equal(line(), "", name);
      if (typed) box.value = typed;
      if (meets === "an answer") held[1].answer("Calm.");
      else held[1].fail(UNREACHABLE);
      await settle();
    }
    assert.equal(box.value, after, name);
    assert.equal(line(), says, name);
    assert.match(byId("assistant-message").className, /error/, name);
    // What the box holds goes; the stopped question comes back after it.
    if (!after.startsWith("Wind tonight?")) {
      pressEnter();
      held.at(-1).answer("Calm.");
      await settle();
      assert.equal(asked().at(-1).message, after, name);
      assert.equal(box.value, "Wind tonight?", name + ": back once the box is free");
      assert.equal(line(), UNREACHABLE + "\n" + BACK, name);
    }
  }
});

test("an answer dropped after Stop and a queued question leaves no note behind, and the box does not go by itself", async () => {
  for (const drop of ["deleted", "signed out"]) {
    const { panel, asked, send, held, box, asking, request } = await askedAndHeld({ signedIn: true, message: null });
    send({ kind: "conversation", request_id: request.requestId, conversation_id: request.conversationId, title: "Wind" });
    await byId("assistant-cancel").dispatch("click");
    box.value = "And tomorrow?";
    await pressEnter();
    assert.equal(line(), "The question will be sent as soon as the answer has stopped.", drop);
    if (drop === "deleted") await panel.forget(request.conversationId);
    else panel.signedOut();
    assert.equal(line(), "", drop + ": the note went with the answer");

    // The program ends the dropped answer.
    held[0].stop();
    await asking;
    await settle();
    assert.equal(asked().length, 1, drop + ": what the box holds does not go by itself");
    assert.equal(box.value, "And tomorrow?", drop);
    assert.equal(line(), "", drop);

    // Sent by the skipper, it is answered unstopped; what is typed meanwhile waits.
    const sending = pressEnter();
    assert.equal(asked().length, 2, drop);
    assert.equal(line(), "", drop + ": no note left from the dropped answer");
    box.value = "Rain?";
    held[1].answer("Calm.");
    await sending;
    await settle();
    assert.equal(asked().length, 2, drop + ": nothing goes by itself after it");
    assert.equal(box.value, "Rain?", drop);
  }
});

test("a question the program did not take is never lost, whatever the box holds meanwhile: it comes back once the box is free, saying why", async () => {
  // What the skipper does with the follow-up typed while the question was
  // out, and what that meets; the box and the line once nothing is out.
  const cases = [
    { follow: "sent", meets: "an answer", after: "Wind tonight?", says: UNREACHABLE + "\n" + BACK },
    {
      follow: "sent", meets: SIGN_IN, after: "Wind tonight?\n\nAnd tomorrow?",
      says: UNREACHABLE + "\n" + SIGN_IN + "\n" + BOTH_BACK,
    },
    { follow: "emptied by hand", meets: null, after: "Wind tonight?", says: UNREACHABLE + "\n" + BACK },
  ];
  for (const { follow, meets, after, says } of cases) {
    const name = follow + ", meets " + meets;
    const { asked, held, box, asking } = await askedAndHeld({ signedIn: true, message: null });
    box.value = "And tomorrow?"; // typed while the question waits for a token refresh
    held[0].fail(UNREACHABLE);
    await asking;
    assert.equal(box.value, "And tomorrow?", name + ": what was typed since stays");
    assert.equal(line(), UNREACHABLE + "\n" + WAITS, name);
    assert.match(byId("assistant-message").className, /error/, name);
    assert.equal(byId("assistant-cancel").hidden, true, name);
    if (follow === "sent") {
      const sending = pressEnter();
      assert.equal(asked()[1].message, "And tomorrow?", name);
      assert.equal(line(), "", name + ": while the follow-up is out, the line is the answer's");
      if (meets === "an answer") held[1].answer("Calm.");
      else held[1].fail(meets);
      await sending;
    } else {
      box.value = "";
      await box.dispatch("input");
    }
    await settle();
    assert.equal(box.value, after, name);
    assert.equal(line(), says, name);
    assert.match(byId("assistant-message").className, /error/, name);
    assert.doesNotMatch(thread(), /Wind tonight/, name + ": never stored, never in the thread");
  }
});

test("questions that wait come back in the order they were asked, not the order they failed", async () => {
  const { panel, asked, held, box, asking } = await askedAndHeld({ signedIn: true, message: null });
  // Signing out lets the first question go while the program still has it.
  panel.signedOut();
  box.value = "Rain?";
  const second = pressEnter();
  assert.deepEqual(asked().map((request) => request.message), ["Wind tonight?", "Rain?"]);
  box.value = "Squid?";
  held[1].fail(SIGN_IN);
  await second;
  assert.equal(line(), SIGN_IN + "\n" + WAITS);
  held[0].fail(UNREACHABLE);
  await asking;
  await settle();
  assert.equal(box.value, "Squid?");
  assert.equal(line(), UNREACHABLE + "\n" + SIGN_IN + "\n" +
    "The questions that were not sent come back to the box once the question in it has gone.", "each reason, in the order asked");

  const third = pressEnter();
  held[2].answer("Near Hòn Tre.");
  await third;
  await settle();
  assert.equal(box.value, "Wind tonight?\n\nRain?");
  assert.equal(line(), UNREACHABLE + "\n" + SIGN_IN + "\n" + BOTH_BACK);
});

test("the line says in the page's language why a question that waited was not sent, the program's words only while their language stands", async () => {
  // [the page's language, the program's reason as it wrote it, the line
  // once the question is back, and after a change to English]
  const cases = [
    ["vi", "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.",
      "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.\nCâu hỏi chưa gửi được đã trở lại ô để gửi lại.",
      BACK],
    ["th", "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI", "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI\nคำถามที่ยังส่งไม่ได้กลับมาอยู่ในช่องให้ส่งใหม่แล้ว",
      SIGN_IN + "\n" + BACK],
    // The program words the prompt to sign in in English for Chinese; the page in Chinese.
    ["zh-CN", SIGN_IN, "登录 Sondrel 账户后即可使用 AI 助手。\n没有发出去的问题已放回输入框，可以再发送。", SIGN_IN + "\n" + BACK],
    ["zh-TW", UNREACHABLE, UNREACHABLE + "\n沒有送出的問題已放回輸入框，可以再傳送。", BACK],
  ];
  for (const [language, reason, says, inEnglish] of cases) {
    const { asked, held, box, asking } = await askedAndHeld({ signedIn: true, message: null }, language);
    assert.equal(asked()[0].language, language);
    box.value = "And tomorrow?";
    held[0].fail(reason);
    await asking;
    const sending = pressEnter();
    held[1].answer("Calm.");
    await sending;
    await settle();
    assert.equal(box.value, "Wind tonight?", language);
    assert.equal(line(), says, language);
    setLanguage("en");
    translateDocument(document);
    assert.equal(line(), inEnglish, language + ", then English");
  }
});

test("a Stop that the program refuses leaves the answer running: the question sent after it waits in the box again, and says so", async () => {
  freshCase();
  const { held, chat } = heldChat();
  let refuse = null;
  const { asked, panel } = setUpCounting({
    assistant_status: { signedIn: true, message: null },
    chat_list: [],
    assistant_cancel: () => new Promise((_, reject) => { refuse = () => reject("assistant lock poisoned"); }),
    assistant_chat: chat,
  });
  await panel.listening;
  const box = byId("assistant-question");
  const stop = byId("assistant-cancel");
  box.value = "Wind tonight?";
  const asking = byId("assistant-form").dispatch("submit");
  const stopping = stop.dispatch("click");
  box.value = "And tomorrow?";
  await pressEnter();
  assert.equal(line(), "The question will be sent as soon as the answer has stopped.");
  refuse();
  await stopping;
  assert.equal(line(), "The assistant is still answering: wait for it or press Stop, then send again.");
  assert.deepEqual([stop.hidden, stop.disabled, stop.textContent], [false, false, "Stop"], "it can be pressed again");
  held[0].answer("Force 5.");
  await asking;
  await settle();
  assert.equal(asked().length, 1, "the answer ended unstopped: nothing goes by itself");
  assert.equal(box.value, "And tomorrow?");
  assert.equal(line(), "");
});

test("a double click on Stop stops one answer: its second click leaves the follow-up's answer running, a later click or a key stops it", async () => {
  // [the `detail` of the click on the follow-up's Stop, whether it stops it]
  const cases = [
    [2, false, "the second click of a double click"],
    [3, false, "the third click of a triple click"],
    [1, true, "a click of its own, later"],
    [0, true, "Enter or Space on the button"],
  ];
  for (const [detail, stops, what] of cases) {
    const { calls, asked, held, box, asking, send } = await askedAndHeld({ signedIn: true, message: null });
    const stop = byId("assistant-cancel");
    const first = asked()[0];
    send({ kind: "conversation", request_id: first.requestId, conversation_id: first.conversationId, title: "Wind" });
    await stop.dispatch("click", { detail: 1 });
    box.value = "And tomorrow?";
    await pressEnter();
    held[0].stop();
    await asking;
    await settle();
    const [, followUp] = asked();
    assert.equal(followUp.message, "And tomorrow?", what);
    assert.deepEqual([stop.hidden, stop.disabled], [false, false], what + ": the follow-up's Stop is there");
    await stop.dispatch("click", { detail });
    assert.deepEqual(cancels(calls), stops ? [first.requestId, followUp.requestId] : [first.requestId], what);
    assert.equal(stop.textContent, stops ? "Stopping…" : "Stop", what);
    assert.equal(document.activeElement, box, what + ": the box has the focus");
  }
});
