// The end of the session as the program reports it ("session-ended", when
// the service refused the refresh or a request again after one), over a
// stand-in DOM, with the account panel and the assistant panel wired as the
// page wires them: the header's chip, the account panel (the sign-in form
// back, the sign-out gone) and the assistant's head say at once that nobody
// is signed in, without asking the program; a sign-in afterwards works; an
// answer being written is left to the program, which ends it with the
// reason; the assistant's head says what a failed question met at once; and
// no answer asked for before the end can undo it.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, installDocument, recordingBridge } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("en");
const { createAccountPanel } = await import("../../dist/js/account_panel.mjs");
const { setUp, setUpCounting } = await import("./assistant_stage.mjs");

const settle = () => new Promise((resolve) => setImmediate(resolve));
const SIGN_IN = "Sign in to your Sondrel account to use the AI Assistant.";
const UNREACHABLE = "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.";
const READY = "The AI assistant is ready.";

const user = (name) => ({ email: null, fullname: name, id: 7, language: "en", role: null, username: name });
const signedIn = (name) => ({
  signedIn: true, backendUrl: "http://127.0.0.1:1", user: user(name), mustChangePassword: false, message: null,
  signedOutDevices: [],
});

// A case of a table gets a document of its own, so that no panel of an
// earlier case hears its events.
const freshCase = () => {
  installDocument();
  setLanguage("en");
};

// An answer the test gives when it chooses.
function held() {
  let give;
  const promise = new Promise((resolve) => {
    give = resolve;
  });
  return { promise, give };
}

// The account panel and the assistant panel, wired as main.mjs wires them.
function page({ account: accountAnswers, assistant: assistantAnswers }) {
  const bridge = recordingBridge(accountAnswers);
  const stage = setUpCounting(assistantAnswers);
  const ended = [];
  const account = createAccountPanel(bridge.invoke, {
    language: () => "en",
    onSession: (session) => stage.panel.sessionChanged(session),
    onSessionEnded: (session) => {
      ended.push(session);
      stage.panel.sessionEnded();
    },
    onSignOut: () => stage.panel.signedOut(),
  });
  return { bridge, account, ended, ...stage };
}

// What the skipper sees of the session.
function shown() {
  return {
    chip: byId("account-chip").textContent,
    status: byId("account-status").textContent,
    note: byId("account-note").textContent,
    signInForm: !byId("login-form").hidden,
    signOut: !byId("account-signed-in").hidden,
    head: byId("assistant-status").textContent,
  };
}

test("the end turns the chip, the account panel and the assistant's head to signed out at once; signing in then works", async () => {
  const { bridge, account, ended, panel } = page({
    account: { sondrel_session: signedIn("Hà"), sondrel_login: signedIn("Minh") },
    assistant: { assistant_status: { signedIn: true, message: null }, chat_list: [] },
  });
  await account.load();
  panel.load();
  await settle();
  assert.deepEqual(shown(), {
    chip: "Hà", status: "Signed in: Hà", note: "", signInForm: false, signOut: true, head: READY,
  });

  account.sessionEnded();
  assert.deepEqual(shown(), {
    chip: "Sign in", status: "Not signed in.", note: SIGN_IN, signInForm: true, signOut: false, head: SIGN_IN,
  });
  assert.match(byId("assistant-status").className, /error/);
  assert.equal(ended.length, 1);
  assert.deepEqual(bridge.calls.map(([command]) => command), ["sondrel_session"], "nothing is asked of the program");
  account.sessionEnded();
  assert.equal(ended.length, 1, "told on once: the panel shows nobody signed in already");

  const form = byId("login-form");
  form.elements.login.value = "minh";
  form.elements.password.value = "pw";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.at(-1), ["sondrel_login", { login: "minh", password: "pw", language: "en" }]);
  assert.deepEqual({ ...shown(), head: undefined }, {
    chip: "Minh", status: "Signed in: Minh", note: "", signInForm: false, signOut: true, head: undefined,
  });
});

// Answers and events reach the page in the order the program sent them, and
// the program sends an older session's end before the answer of a sign-in
// made after it: an answer that comes after the end was asked for before it.
test("an answer asked for before the end: a session read still signed in is older than the end, a sign-in is not", async () => {
  let read = null;
  let signIn = null;
  const { account } = page({
    account: {
      sondrel_session: () => (read ? read.promise : signedIn("Hà")),
      sondrel_login: () => signIn.promise,
    },
    assistant: { assistant_status: { signedIn: true, message: null }, chat_list: [] },
  });
  await account.load();

  read = held(); // a change of language reads the session again
  const reading = account.load();
  account.sessionEnded();
  read.give(signedIn("Hà"));
  await reading;
  assert.equal(shown().chip, "Sign in", "the read asked before the end does not undo it");
  assert.equal(shown().signInForm, true);

  read = null; // one asked after the end is shown as it is
  await account.load();
  assert.equal(shown().chip, "Hà");

  signIn = held();
  const form = byId("login-form");
  form.elements.login.value = "minh";
  form.elements.password.value = "pw";
  account.sessionEnded(); // the session read above has ended too
  const signing = form.dispatch("submit");
  account.sessionEnded(); // an end that the program sent before the sign-in's answer
  signIn.give(signedIn("Minh"));
  await signing;
  assert.equal(shown().chip, "Minh", "the sign-in answered after the end stands");
  assert.equal(shown().signOut, true);
});

test("an answer being written is not dropped by the end; its failure shows as for any question, and at the head", async () => {
  // [what the program made of the question, the box after, the line beside the box, the question in the thread]
  const cases = [
    ["not taken", "Wind tonight?", SIGN_IN, false],
    ["stored", "", "", true],
  ];
  for (const [outcome, box, line, inThread] of cases) {
    freshCase();
    let fail;
    const stage = page({
      account: { sondrel_session: signedIn("Hà") },
      assistant: {
        assistant_status: { signedIn: false, message: SIGN_IN },
        chat_list: [],
        assistant_cancel: null,
        assistant_chat: () => new Promise((_, reject) => {
          fail = reject;
        }),
      },
    });
    const { account, calls, asked, send, panel } = stage;
    await panel.listening;
    await account.load();
    byId("assistant-question").value = "Wind tonight?";
    const asking = byId("assistant-form").dispatch("submit");
    const [request] = asked();
    if (outcome === "stored") send({ kind: "conversation", request_id: request.requestId, conversation_id: request.conversationId, title: "Wind" });
    send({ kind: "text_delta", request_id: request.requestId, text: "Force 6" });

    account.sessionEnded();
    assert.deepEqual(calls.filter(([command]) => command === "assistant_cancel"), [], outcome + ": not stopped");
    assert.equal(byId("assistant-cancel").hidden, false, outcome + ": still answering");
    assert.match(byId("assistant-messages").textContent, /Force 6/, outcome);
    assert.equal(shown().head, SIGN_IN, outcome);

    fail(SIGN_IN);
    await asking;
    assert.equal(byId("assistant-question").value, box, outcome);
    assert.equal(byId("assistant-message").hidden ? "" : byId("assistant-message").textContent, line, outcome);
    assert.equal(byId("assistant-messages").textContent.includes("Wind tonight?"), inThread, outcome);
    assert.equal(shown().head, SIGN_IN, outcome);
  }
});

test("the head says at once what a failed question met; the status read afterwards then stands", async () => {
  // [the failure, the head before the status is read again]
  const cases = [
    [UNREACHABLE, UNREACHABLE],
    ["Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.", "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại."],
    [SIGN_IN, SIGN_IN],
    ["invalid id", READY],
  ];
  for (const [failure, head] of cases) {
    freshCase();
    let status = null;
    const { panel } = setUp({
      assistant_status: () => (status ? status.promise : { signedIn: true, message: null }),
      chat_list: [],
      assistant_chat: async () => {
        throw failure;
      },
    });
    panel.load();
    await settle();
    assert.equal(shown().head, READY, failure);
    status = held(); // a silent link: the status takes long to come
    const asking = panel.ask("Wind tonight?");
    await settle();
    assert.equal(shown().head, head, failure);
    status.give({ signedIn: true, message: UNREACHABLE });
    await asking;
    assert.equal(shown().head, UNREACHABLE, failure + ": then the status read");
  }
});

test("a status asked for before the end does not stand over it", async () => {
  let status = null;
  const { panel } = setUp({
    assistant_status: () => (status ? status.promise : { signedIn: true, message: null }),
    chat_list: [],
  });
  status = held();
  panel.load();
  panel.sessionEnded();
  status.give({ signedIn: true, message: null });
  await settle();
  assert.equal(shown().head, SIGN_IN);
  status = null;
  panel.load();
  await settle();
  assert.equal(shown().head, READY, "one asked afterwards is shown");
});
