// The assistant and the conversations panel made together, over one
// stand-in store: a rename in the panel reaches the assistant's picker; a
// delete reaches the assistant only once the program has done it, and then
// frees it at once from a question it was answering; showing the panel
// reads the open conversation again, and only the latest reading of a
// conversation is shown; an answer that was stopped says so in both, and
// one stopped before any text leaves the list showing the program's preview.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage, t } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("en");
const { createConversationPanels } = await import("../../dist/js/conversation_panels.mjs");

const settle = () => new Promise((resolve) => setImmediate(resolve));
const all = (node) => [node, ...node.children.flatMap(all)];
const findButton = (root, text) => all(root).find((n) => n.tagName === "BUTTON" && n.textContent === text);

// A store of conversations by id, each with its messages; `answers` adds
// or replaces commands. The assistant's ids are q1, q2, ... in turn.
function setUp(store, answers = {}) {
  const calls = [];
  const listing = () => Object.values(store).map(({ conversation, messages }) => ({
    ...conversation, messageCount: messages.length, preview: "",
  }));
  const commands = {
    chat_list: listing,
    chat_get: ({ id }) => store[id] || null,
    chat_rename: ({ id, title }) => { store[id].conversation.title = title; return null; },
    chat_delete: ({ id }) => { delete store[id]; return true; },
    assistant_status: { signedIn: true, message: null },
    assistant_cancel: null,
    ...answers,
  };
  const invoke = async (command, args = {}) => {
    calls.push([command, args]);
    if (!(command in commands)) throw "Command " + command + " not found";
    const answer = commands[command];
    return typeof answer === "function" ? answer(args) : answer;
  };
  let handler = null;
  let next = 0;
  const panels = createConversationPanels(invoke, {
    assistant: {
      listen: async (_, fn) => { handler = fn; return () => {}; },
      mapContext: () => ({}),
      language: () => "en",
      makeId: () => "q" + ++next,
    },
    confirm: () => true,
    prompt: () => "Northeast wind",
  });
  return {
    calls,
    panels,
    send: (payload) => handler({ event: "assistant-event", id: 1, payload }),
    asked: () => calls.filter(([c]) => c === "assistant_chat").map(([, args]) => args.request),
  };
}

function stored(id, title, texts) {
  return {
    conversation: { id, title, createdAt: "", updatedAt: "" },
    messages: texts.map((text, i) => ({ id: id + "-" + i, role: i % 2 ? "assistant" : "user", text, parts: [], meta: {}, createdAt: "" })),
  };
}

// Opens the conversation of that title in the conversations panel.
async function openInPanel(panels, title) {
  panels.shown("chats");
  await settle();
  const entry = byId("chat-list").children.find((item) => item.textContent.includes(title));
  await entry.dispatch("click");
}

const pickerTitles = () => byId("assistant-conversation").children.map((option) => option.textContent);

test("a rename in the conversations panel reaches the assistant's picker", async () => {
  const { panels } = setUp({ c1: stored("c1", "Wind", ["Wind?", "Force 5."]) });
  panels.shown("assistant");
  await settle();
  assert.deepEqual(pickerTitles(), ["New conversation", "Wind"]);
  await openInPanel(panels, "Wind");
  await findButton(byId("chat-view"), "Rename").dispatch("click");
  await settle();
  assert.deepEqual(pickerTitles(), ["New conversation", "Northeast wind"]);
});

test("a delete reaches the assistant only once the program has done it, and then frees it at once", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] }); // "Conversation deleted." goes by itself
  let refuse = "database is locked";
  const store = { c1: stored("c1", "Wind", ["Wind?", "Force 5."]), c2: stored("c2", "Tuna", ["Tuna?", "East."]) };
  const { calls, panels, asked, send } = setUp(store, {
    chat_delete: ({ id }) => {
      if (refuse) throw refuse;
      delete store[id];
      return true;
    },
    // The gateway sends nothing: the answer never comes by itself.
    assistant_chat: () => new Promise(() => {}),
  });
  const { assistant } = panels;
  await assistant.listening;
  panels.shown("assistant");
  await settle();
  const picker = byId("assistant-conversation");
  picker.value = "c1";
  await picker.dispatch("change");
  assistant.ask("And tomorrow?");
  send({ kind: "conversation", request_id: "q1", conversation_id: "c1", title: "Wind" });
  send({ kind: "text_delta", request_id: "q1", text: "Looking" });

  await openInPanel(panels, "Wind");
  const remove = () => findButton(byId("chat-view"), "Delete").dispatch("click");
  await remove();
  await settle();
  assert.equal(byId("chats-message").textContent, "database is locked");
  assert.equal(calls.some(([c]) => c === "assistant_cancel"), false, "the answer goes on");
  assert.match(byId("assistant-messages").textContent, /Force 5\..*And tomorrow\?.*Looking/);
  assert.equal(byId("assistant-cancel").hidden, false);
  assert.ok(pickerTitles().includes("Wind"));

  refuse = null;
  await remove();
  await settle();
  assert.deepEqual(calls.find(([c]) => c === "assistant_cancel")[1], { requestId: "q1" });
  assert.equal(byId("assistant-messages").textContent, "");
  assert.deepEqual(pickerTitles(), ["New conversation", "Tuna"]);
  // The program has not ended the stopped turn; nothing waits for it.
  assistant.ask("Squid tonight?");
  assert.equal(asked().length, 2);
  assert.notEqual(asked()[1].conversationId, "c1");
  assert.match(byId("assistant-messages").textContent, /Squid tonight\?/);
});

test("showing the conversations panel reads the open conversation again; an out-of-date reading never replaces a later one", async () => {
  const store = { c1: stored("c1", "Wind", ["Wind?"]), c2: stored("c2", "Tuna", ["Tuna?", "East."]) };
  const slow = new Set(); // conversations read slowly
  let arrive = null; // gives the slow reading its answer
  const { panels } = setUp(store, {
    chat_get: ({ id }) => (slow.has(id) ? new Promise((resolve) => { arrive = () => resolve(store[id]); }) : store[id] || null),
  });
  const view = byId("chat-view");
  await openInPanel(panels, "Wind");
  // The assistant answered in it meanwhile.
  store.c1.messages.push({ id: "c1-1", role: "assistant", text: "Force 5.", parts: [], meta: {}, createdAt: "" });
  panels.shown("chats");
  await settle();
  assert.match(view.textContent, /Force 5\./, "the open conversation as it now stands");

  // Wind is read again slowly; Tuna, opened meanwhile, comes first.
  slow.add("c1");
  panels.shown("chats");
  await settle();
  await openInPanel(panels, "Tuna");
  assert.match(view.textContent, /East\./);
  arrive();
  await settle();
  assert.match(view.textContent, /East\./, "the conversation opened last stays");
  assert.doesNotMatch(view.textContent, /Force 5/);

  // Wind clicked and read slowly, Tuna clicked meanwhile.
  const entry = (title) => byId("chat-list").children.find((item) => item.textContent.includes(title));
  entry("Wind").dispatch("click");
  await entry("Tuna").dispatch("click");
  arrive();
  await settle();
  assert.match(view.textContent, /East\./, "the conversation clicked last stays");
  slow.clear();

  // And a reading that comes back after the conversation was closed.
  slow.add("c2");
  panels.shown("chats");
  await settle();
  await findButton(view, "×").dispatch("click");
  arrive();
  await settle();
  assert.equal(view.hidden, true, "a closed conversation stays closed");
});

test("an answer stopped before it ended says so under what it had received, live and read again, in both panels", async () => {
  const message = (id, role, text, meta = {}) => ({
    id, role, text, parts: text ? [{ type: "text", text }] : [], meta, createdAt: "",
  });
  const store = {
    c1: {
      conversation: { id: "c1", title: "Wind", createdAt: "", updatedAt: "" },
      messages: [
        message("m1", "user", "Wind?"),
        message("m2", "assistant", "Force 5 from", { cancelled: true }),
        message("m3", "user", "And tomorrow?"),
        message("m4", "assistant", "Calm.", { cancelled: false }),
      ],
    },
  };
  let finish = null;
  const { panels } = setUp(store, {
    chat_get: ({ id }) => structuredClone(store[id]),
    assistant_chat: ({ request }) => new Promise((resolve) => {
      finish = () => resolve({
        conversationId: "c1", title: "Wind", message: message(request.assistantMessageId, "assistant", "", { cancelled: true }),
      });
    }),
  });
  // Each message of a thread as its lines.
  const thread = (id) => byId(id).children
    .filter((node) => /\bchat-message\b/.test(node.className))
    .map((node) => node.children.map((line) => line.textContent).filter(Boolean));

  // Read again in the assistant.
  panels.shown("assistant");
  await settle();
  const picker = byId("assistant-conversation");
  picker.value = "c1";
  await picker.dispatch("change");
  await settle();
  assert.deepEqual(thread("assistant-messages"), [
    ["You", "Wind?"],
    ["Assistant", "Force 5 from", "Answer stopped."],
    ["You", "And tomorrow?"],
    ["Assistant", "Calm."],
  ]);

  // Stopped live before anything came: the note, not an empty answer.
  const asking = panels.assistant.ask("Rain?");
  await byId("assistant-cancel").dispatch("click");
  finish();
  await asking;
  assert.deepEqual(thread("assistant-messages").slice(-2), [["You", "Rain?"], ["Assistant", "Answer stopped."]]);

  // Read again in the conversations panel, and in another language.
  store.c1.messages.push(message("q2", "user", "Rain?"), message("q3", "assistant", "", { cancelled: true }));
  await openInPanel(panels, "Wind");
  const notes = () => thread("chat-view").map((lines) => lines.includes(t("assistant.stopped")));
  assert.deepEqual(notes(), [false, true, false, false, false, true]);
  setLanguage("vi");
  panels.rerender();
  assert.equal(t("assistant.stopped"), "Đã dừng câu trả lời.");
  assert.deepEqual(notes(), [false, true, false, false, false, true]);
  assert.deepEqual(thread("assistant-messages").at(-1), ["Trợ lý", "Đã dừng câu trả lời."]);
});

test("an answer stopped before any text leaves its conversation listed under the preview the program gives, the question", async () => {
  const store = { c1: stored("c1", "Wind", ["Wind?", "Force 5."]) };
  let preview = "Force 5.";
  const { panels } = setUp(store, {
    chat_list: () => [{ ...store.c1.conversation, messageCount: store.c1.messages.length, preview }],
    assistant_chat: ({ request }) => new Promise((resolve) => {
      store.c1.messages.push({ id: "q1", role: "user", text: "Rain?", parts: [], meta: {}, createdAt: "" });
      store.c1.messages.push({ id: request.assistantMessageId, role: "assistant", text: "", parts: [], meta: { cancelled: true }, createdAt: "" });
      preview = "Rain?";
      resolve({ conversationId: "c1", title: "Wind", message: store.c1.messages.at(-1) });
    }),
  });
  const listedPreview = () => {
    const note = byId("chat-list").children[0].children.find((node) => node.className === "note");
    return note ? note.textContent : null;
  };
  panels.shown("chats");
  await settle();
  assert.equal(listedPreview(), "Force 5.");

  panels.shown("assistant");
  await settle();
  const picker = byId("assistant-conversation");
  picker.value = "c1";
  await picker.dispatch("change");
  const asking = panels.assistant.ask("Rain?");
  await byId("assistant-cancel").dispatch("click");
  await asking;
  panels.shown("chats");
  await settle();
  assert.equal(listedPreview(), "Rain?");
  preview = null;
  panels.shown("chats");
  await settle();
  assert.equal(listedPreview(), null, "no preview, no line");
});

test("an opened conversation takes the list's place at the top of the panel; closed, deleted or gone, it gives the list back where it stood", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] }); // "Conversation deleted." goes by itself
  const store = {};
  for (let n = 1; n <= 45; n += 1) store["c" + n] = stored("c" + n, "Trip " + n, ["Wind?", "Force " + n + "."]);
  const { panels } = setUp(store);
  const panel = byId("panel-chats");
  const view = byId("chat-view");
  const message = byId("chats-message");
  message.hidden = true; // as the page starts
  const shown = () => ({
    list: !byId("chat-browse").hidden && !byId("chat-search").hidden,
    conversation: !view.hidden,
  });

  // [what, the conversation opened, the list's place when it was clicked,
  //  how it is left, the list's place after, the note, the list's length]
  const cases = [
    ["closed", "Trip 40", 2600, () => findButton(view, "×").dispatch("click"), 2600, "", 45],
    // The note comes in the panel's head, which the list scrolls under: the
    // same scroll shows the same rows under the head, now with the note.
    ["deleted", "Trip 30", 2000, () => findButton(view, "Delete").dispatch("click"), 2000, "Conversation deleted.", 44],
    // Opened under that note, which goes as it opens.
    ["gone when the panel is shown again", "Trip 20", 1500, () => {
      delete store.c20;
      panels.shown("chats");
    }, 1500, "", 43],
  ];
  for (const [what, title, place, leave, placeAfter, note, listed] of cases) {
    panel.scrollTop = place;
    await openInPanel(panels, title);
    assert.deepEqual(shown(), { list: false, conversation: true }, what + ": in the list's place");
    assert.match(view.textContent, new RegExp(title), what);
    assert.equal(panel.scrollTop, 0, what + ": from the top of the panel");
    panel.scrollTop = 150; // read down the conversation
    setLanguage("vi");
    panels.rerender();
    setLanguage("en");
    panels.rerender();
    assert.deepEqual(shown(), { list: false, conversation: true }, what + ": a new language leaves it open");
    assert.equal(panel.scrollTop, 150, what + ": where it was read");
    await leave();
    await settle();
    assert.deepEqual(shown(), { list: true, conversation: false }, what);
    assert.equal(panel.scrollTop, placeAfter, what + ": the list's place");
    assert.equal(message.textContent, note, what);
    assert.equal(byId("chat-list").children.length, listed, what);
  }
});
