// The assistant panel: ask a question about the map, the vessel or the
// fishing grounds and watch the answer arrive. A question goes out with
// assistant_chat, the map as the skipper sees it and, when one is picked, a
// saved zone or the zone being drawn; while the program works, the panel
// follows the "assistant-event" events of that request (answer and thinking
// text, tool chips, charts and maps, fish charged), moves the main map where
// the assistant points, refreshes the spot book when the assistant changed
// it, and offers to stop the question (assistant_cancel). A proposed map
// view is a card under the answer that the skipper may apply or dismiss.
// When assistant_chat answers, the stored answer replaces what the events
// built; a failure shows its text as the program wrote it: one the program
// stored is the conversation's error message, and one before that is the
// line beside the box. That line stands in the box's form, which stays at
// the panel's foot however far a long conversation is scrolled, so the
// skipper reads why a question did not go where the eyes are; it says so
// even when the status line at the panel's head gives the same reason (not
// signed in, no network), since that head is then scrolled out of view.
// After a change of language the status is asked again, and a failure that
// cannot be is worded by the page; the prompt to sign in is always worded
// by the page (sign_in_prompt.mjs).
//
// The box is the skipper's: a question leaves it the moment it is sent, so
// that a follow-up can be typed while the answer streams. One answer runs
// at a time. A question sent while it runs is not sent: a line says why,
// and it stays in the box. Once Stop is pressed the box has the focus again
// (a click leaves it on Stop, which then goes), the button says that the
// answer is stopping until the program has ended it (which takes a moment),
// and a question sent meanwhile goes as soon as it has, with what the box
// holds then (nothing when it was emptied); a line says that it will, and
// the box keeps showing it until it goes. A double click on Stop stops one
// answer, though its second click may land on the Stop of the question
// sent meanwhile, under the pointer by then.
//
// A question the program did not take (not signed in, refused, failed
// before the turn began, dropped at sign-out before it was taken) is never
// lost, whatever the box holds meanwhile: it waits while the box holds
// text or another question is out, and comes back to the box once neither
// is (the box emptied by hand is free too), with the line saying that it
// was not sent and why; while it waits the line says so. Questions that
// wait come back together, in the order they were asked. One that fails
// while the box is free and nothing else is out is back at once, and the
// line says why alone. Only a question whose conversation the skipper
// deleted while it was out does not come back.
//
// Earlier conversations are continued from chat_list and chat_get;
// assistant_status says whether the assistant can be used, and is read
// again after every answer, which may have shown that it changed. A
// question that could not reach the service, or found nobody signed in,
// says so at the head at once, and so does the end of the session that
// the program reports: the status may take long to come on a silent link,
// and what the head said before is stale. Only the latest word counts at
// the head: a status asked before it is not shown. While a
// question is answered the picker of conversations is closed, its tooltip
// says why: a conversation chosen then could not be shown, and the picker
// always names the conversation shown. A conversation deleted in the
// conversations panel leaves this one at once (forget): a question it was
// answering is stopped and dropped, so the next question starts a new
// conversation (never one under the deleted id) and the picker opens
// another one, without waiting for the program to end the dropped answer.
// Signing out drops a running answer the same way, since the program cannot
// go on with it, but its conversation stays open; what the program stored
// of it (the question, the stopped answer) is read when the panel is shown
// next. Nothing of a dropped answer reaches the screen by itself after
// that, but what it changed in the store shows: a spot it saved or deleted
// is in the spot book.
//
// An answer stopped before it ended keeps what it had received and says
// under it that it was stopped, when Stop ends it and whenever the
// conversation is read again; one stopped before anything came is that
// note alone, not an empty answer.
import { byId, clear, el, button, placeChildren, setText, showMessage } from "./dom.mjs";
import { programText, t } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { fishChargedOf, messageRoleClass, roleTextKey, stoppedOf, titleChoice } from "./chats.mjs";
import { applyEvent, chatRequest, chipText, createTurnState, messageParts, newId, toolName, zoneContextOf } from "./assistant_turn.mjs";
import { flyToOf, proposalOf } from "./map_proposal.mjs";
import { proposalCard } from "./proposal_card.mjs";
import { assistantMessage, isAssistantSignInPrompt } from "./sign_in_prompt.mjs";
import { isUnreachableText } from "./unreachable_text.mjs";
import { isPlainEnter } from "./keys.mjs";

function partNode(part, shown) {
  if (part.type === "text") return el("div", { className: "chat-text", text: part.text });
  if (part.type === "thinking") return el("div", { className: "chat-thinking muted", text: part.text });
  if (part.type === "tool") {
    return el("span", { className: "chip tool-" + (part.state || "running"), text: chipText(part), title: toolName(part.name) });
  }
  if (part.type === "artifact" && part.artifact) {
    const card = shown.cards ? shown.cards.node(part.artifact) : null;
    if (card) return card;
    const proposal = proposalOf(part.artifact);
    if (proposal) return shown.proposalNode(proposal);
    const title = part.artifact.title || part.artifact.type || "";
    return el("div", { className: "chat-artifact card", text: title });
  }
  return null;
}

// `shown` draws what a part holds besides text: the chart and map cards
// and the proposal cards; `below` are the lines under it (or nulls).
function messageNode(role, parts, shown, below = []) {
  return el("div", { className: "chat-message " + messageRoleClass(role) }, [
    el("div", { className: "muted", text: t(roleTextKey(role)) }),
    ...parts.map((part) => partNode(part, shown)),
    ...below,
  ]);
}

// The line under an answer with the fish it used, or null.
export function fishLine(fish) {
  return fish === null ? null : el("div", { className: "muted", text: t("assistant.fish", { n: fish }) });
}

// The line under a stored answer that was stopped before it ended, or null.
export function stoppedLine(message) {
  return stoppedOf(message) ? el("div", { className: "muted", text: t("assistant.stopped") }) : null;
}

const NO_ZONE = "";

// The line beside the box while an answer runs, after a question was sent
// then: it waits in the box, or it goes once the stopped answer has ended.
const NOTES = {
  busy: () => t("assistant.stillAnswering"),
  queued: () => t("assistant.sendAfterStop"),
};

export function createAssistantPanel(invoke, options) {
  const { listen, mapContext, language, makeId = newId, artifactCards = null } = options;
  const onFlyTo = options.onFlyTo || (() => {});
  const onSpotsChanged = options.onSpotsChanged || (() => {});
  const zones = options.zones || (() => []);
  const form = byId("assistant-form");
  const zonePicker = byId("assistant-zone");
  const question = byId("assistant-question");
  const cancelButton = byId("assistant-cancel");
  const picker = byId("assistant-conversation");
  let conversationId = null;
  let messages = []; // stored messages of the open conversation
  // The question being answered: { state, question, conversation, stopping,
  // dropped }; `dropped` says why it was let go ("deleted", "signed-out").
  let turn = null;
  const droppedRequests = new Set(); // request ids of dropped answers the program still works on
  let note = null; // a key of NOTES while an answer runs, or null
  // The questions from the box that the program did not take, while they
  // wait for it (settleBox), in the order they were asked: { order, text,
  // failure }, `order` counting the questions as they were asked.
  let keptBack = [];
  let questionsAsked = 0;
  // The open conversation while an answer dropped at sign-out may have been
  // stored in it since it was read: it is read again when the panel is shown.
  let unread = null;
  let conversations = [];
  const proposalStates = new Map(); // proposal id -> "applied" or "dismissed"
  let zoneKey = NO_ZONE;

  const shown = { cards: artifactCards, proposalNode };

  // The chat is drawn again for every piece of an answer, but its elements
  // are kept from one drawing to the next while what they show stands: a
  // click pressed on one (Apply, Stop) before a piece came and let go after
  // it would otherwise be lost. `drawing` counts the changes that may
  // change every message: the language, a proposal applied or dismissed.
  let drawing = 0;
  const messagesDrawn = new WeakMap(); // message or running turn -> { drawing, node }
  const partsDrawn = new WeakMap(); // part of the running answer -> { drawing, look, node }
  function drawAnew() {
    drawing += 1;
    render();
  }

  function proposalNode(proposal) {
    return proposalCard(proposal, proposalStates.get(proposal.id) || "new", {
      onApply(card) {
        proposalStates.set(card.id, "applied");
        onFlyTo({ lat: card.center.lat, lon: card.center.lon, zoom: card.center.zoom, label: card.title });
        drawAnew();
      },
      onDismiss(card) {
        proposalStates.set(card.id, "dismissed");
        drawAnew();
      },
    });
  }

  // The element of `key` (a stored message, or the running turn's question)
  // as `make` draws it, kept while the drawing stands.
  function keptNode(key, make) {
    const kept = messagesDrawn.get(key);
    if (kept && kept.drawing === drawing) return kept.node;
    const node = make();
    messagesDrawn.set(key, { drawing, node });
    return node;
  }

  // A part of the running answer: its text grows in place; a tool's chip is
  // drawn again when its state changes.
  function runningPartNode(part) {
    const grows = part.type === "text" || part.type === "thinking";
    const look = part.type === "tool" ? (part.state || "running") + "|" + chipText(part) : part.type;
    const kept = partsDrawn.get(part);
    if (kept && kept.drawing === drawing && kept.look === look) {
      if (grows) setText(kept.node, part.text);
      return kept.node;
    }
    const node = partNode(part, shown);
    if (node) partsDrawn.set(part, { drawing, look, node });
    return node;
  }

  // The running answer's element, its parts placed in it.
  function runningAnswerNode(running) {
    const key = running.state;
    let kept = messagesDrawn.get(key);
    if (!kept || kept.drawing !== drawing) {
      const node = el("div", { className: "chat-message " + messageRoleClass("assistant") }, [
        el("div", { className: "muted", text: t(roleTextKey("assistant")) }),
      ]);
      kept = { drawing, node, head: node.children[0] };
      messagesDrawn.set(key, kept);
    }
    const parts = running.state.parts.length ? running.state.parts : [{ type: "thinking", text: t("assistant.working") }];
    placeChildren(kept.node, [kept.head, ...parts.map(runningPartNode), fishLine(running.state.fishCharged)]);
    return kept.node;
  }

  // The line beside the box, as last written; while no answer runs and
  // questions wait for the box, lines under it say why they were not sent
  // and that they wait.
  let written = ["", false];
  function writeLine(text, isError) {
    written = [text, isError];
    const waiting = keptBack.length > 0 && turn === null;
    showMessage(byId("assistant-message"), waiting ? withWaitingNote(text, [...keptBack]) : text, isError || waiting);
  }
  // A longer line makes the box's form, which stands over the panel's
  // foot, taller: a conversation read at its end stays so above it. (A
  // render, which writes the line as it runs, keeps the end in view itself.)
  function message(text, isError) {
    const panel = byId("panel-assistant");
    const following = atEnd(panel);
    writeLine(text, isError);
    if (following) panel.scrollTop = panel.scrollHeight;
  }
  function withWaitingNote(text, waiting) {
    return () => linesOf([text, ...waiting.map(reasonOf)], t("assistant.notSentWaits", { n: waiting.length }));
  }
  // The line for questions back in the box after they waited.
  function backLine(back) {
    return () => linesOf(back.map(reasonOf), t("assistant.notSentBack", { n: back.length }));
  }
  // Texts (or makers of them) as lines, each once and none empty, then `last`.
  function linesOf(texts, last) {
    const lines = texts.map((text) => (typeof text === "function" ? text() : text)).filter(Boolean);
    return [...new Set(lines), last].join("\n");
  }

  // The failure of a question that the program did not take: its text and
  // the language the program worded it in. One the program took is in the
  // conversation already, as its error message.
  function showFailure(failure) {
    if (!failure) {
      message("", false);
      return;
    }
    message(failureText(failure, () => t("assistant.notSent")), true);
  }
  // The sign-in prompt in the page's words, any other failure as the
  // program wrote it while its language stands, and `otherwise()` after.
  function failureText(failure, otherwise) {
    return isAssistantSignInPrompt(failure.text)
      ? assistantMessage(failure.text)
      : programText(failure.text, failure.language, otherwise, language);
  }
  // Why a question that waited was not sent: beside the line that says
  // so, nothing once the language it was worded in has gone.
  const reasonOf = (kept) => failureText(kept.failure, () => "");

  // The panel follows the answer as it grows while the skipper reads at its
  // end; one who scrolled back up to read earlier lines stays where they are.
  // A new question and a conversation just opened always show their end.
  function render({ toEnd = false } = {}) {
    const panel = byId("panel-assistant");
    const following = atEnd(panel);
    const nodes = messages.map((m) =>
      keptNode(m, () => messageNode(m.role, messageParts(m), shown, [stoppedLine(m), fishLine(fishChargedOf(m))])));
    const answering = turn !== null;
    if (answering) {
      const asked = turn;
      nodes.push(keptNode(asked, () => messageNode("user", [{ type: "text", text: asked.question }], shown)));
      nodes.push(runningAnswerNode(asked));
    }
    placeChildren(byId("assistant-messages"), nodes);
    // Stop goes with the answer; the focus resting on it (a keyboard's Tab
    // put it there) goes to the box, or Enter would then go nowhere.
    if (!answering && document.activeElement === cancelButton) question.focus({ preventScroll: true });
    cancelButton.hidden = !answering;
    const stopping = answering && turn.stopping;
    cancelButton.disabled = stopping;
    cancelButton.dataset.t = stopping ? "assistant.stopping" : "assistant.cancel";
    // Written only when it changes: a new text would take the place of the
    // one under the pointer, and WebKit then drops a click pressed before a
    // piece of the answer came and let go after it.
    setText(cancelButton, stopping ? t("assistant.stopping") : t("assistant.cancel"));
    picker.disabled = answering;
    picker.title = answering ? t("assistant.pickerBusy") : "";
    picker.value = conversationId || "";
    // While an answer runs the line beside the box is the note's; after
    // it, a failure's (showFailure).
    if (answering) writeLine(note ? NOTES[note] : "", false);
    if (toEnd || following) panel.scrollTop = panel.scrollHeight;
  }
  // Whether the skipper reads the conversation at its end.
  function atEnd(panel) {
    return panel.scrollHeight - panel.scrollTop - panel.clientHeight < 48;
  }

  // The zones a question may carry, read afresh: a zone archived or a
  // drawing given up since leaves the list, and the choice falls back to
  // no zone.
  function renderZones() {
    const list = zones();
    if (!list.some((zone) => zone.key === zoneKey)) zoneKey = NO_ZONE;
    clear(zonePicker);
    zonePicker.appendChild(el("option", { text: t("assistant.noZone"), attrs: { value: NO_ZONE } }));
    for (const zone of list) {
      const text = zone.drawn ? t("assistant.drawnZone", { n: zone.ring.length }) : zone.label || zone.name || t("assistant.unnamedZone");
      zonePicker.appendChild(el("option", { text, attrs: { value: zone.key } }));
    }
    zonePicker.value = zoneKey;
  }

  function questionContext() {
    const context = mapContext() || {};
    const zone = zoneKey === NO_ZONE ? null : zones().find((item) => item.key === zoneKey);
    const attached = zone ? zoneContextOf(zone) : null;
    return attached ? { ...context, zone: attached } : context;
  }

  // The list changes only when it is read again; a streamed answer leaves
  // it alone.
  function renderPicker() {
    clear(picker);
    picker.appendChild(el("option", { text: t("assistant.newConversation"), attrs: { value: "" } }));
    for (const c of conversations) {
      const title = c.title || t("chats.untitled");
      picker.appendChild(el("option", { text: titleChoice(title), title, attrs: { value: c.id } }));
    }
    picker.value = conversationId || "";
  }

  async function loadConversations() {
    try {
      const list = await invoke("chat_list", {});
      conversations = Array.isArray(list) ? list : [];
    } catch (_) {
      conversations = [];
    }
    renderPicker();
  }

  // A conversation added by an answer is named in the picker at once, before
  // the list is read again.
  function listConversation(id, title) {
    if (id && !conversations.some((c) => c.id === id)) conversations.unshift({ id, title });
    renderPicker();
  }

  async function openConversation(id) {
    if (turn) {
      render(); // the picker names the conversation shown
      return;
    }
    if (!id) {
      conversationId = null;
      messages = [];
      showFailure(null);
      render();
      return;
    }
    try {
      const answer = await invoke("chat_get", { id });
      // A question sent while it was read went into the conversation shown,
      // which stays.
      if (turn) return;
      if (droppedRequests.size === 0) unread = null;
      conversationId = answer && answer.conversation ? answer.conversation.id : null;
      messages = answer && Array.isArray(answer.messages) ? answer.messages : [];
      message(conversationId ? "" : () => t("chats.gone"), !conversationId);
    } catch (error) {
      if (turn) return;
      message(errorText(error), true);
    }
    render({ toEnd: true });
    renderPicker();
  }

  let statusShown = false;
  let headWords = 0; // what the head said, counted: a status asked before the last is stale
  function headSays(text, isError) {
    headWords += 1;
    showMessage(byId("assistant-status"), text, isError);
  }
  async function showStatus() {
    statusShown = true;
    const asked = ++headWords;
    const says = (text, isError) => {
      if (asked === headWords) showMessage(byId("assistant-status"), text, isError);
    };
    try {
      const status = await invoke("assistant_status", { language: language() });
      // The model is the gateway's own name for it, nothing a skipper reads.
      if (status.message) says(assistantMessage(status.message), true);
      else says(() => t("assistant.ready"), false);
    } catch (error) {
      says(errorText(error), true);
    }
  }

  // Asks a question; true when the program took it (it is in the
  // conversation now), false when it did not or nothing was asked. One
  // `fromBox` was typed in the box, and may go back there (settleBox).
  async function ask(text, { fromBox = false } = {}) {
    const trimmed = String(text || "").trim();
    if (!trimmed || turn) return false;
    const ids = { requestId: makeId(), userMessageId: makeId(), assistantMessageId: makeId() };
    const conversation = conversationId || makeId();
    questionsAsked += 1;
    const order = questionsAsked;
    turn = { question: trimmed, conversation, stopping: false, dropped: null, state: createTurnState(ids.requestId) };
    const asked = turn;
    showFailure(null);
    render({ toEnd: true });
    const worded = language();
    const request = chatRequest({ question: trimmed, conversationId: conversation, language: worded, context: questionContext(), ids });
    let answer = null;
    let failed = null;
    try {
      answer = await invoke("assistant_chat", { request });
    } catch (error) {
      failed = { text: errorText(error), language: worded };
    }
    droppedRequests.delete(ids.requestId);
    // The program stored the question (and the failure) when it got that
    // far; before that (not signed in, no network) nothing was sent.
    const sent = !failed || Boolean(asked.state.conversationId);
    const ended = (taken) => {
      if (fromBox) settleBox(taken ? null : { order, text, failure: failed });
      return taken;
    };
    // Its conversation was deleted while it was answered: nothing of it
    // comes back on screen, and nothing of it is to be sent again.
    if (asked.dropped === "deleted") return ended(true);
    // Dropped at sign-out: the picker lists a conversation it began, and a
    // question the program never took goes back to the box.
    if (asked.dropped) {
      loadConversations();
      return ended(sent);
    }
    turn = null;
    // The question sent after Stop goes whether or not the program took the
    // stopped one, as the line promised: refused as well, it comes back to
    // the box by itself.
    const sendNext = note === "queued";
    note = null;
    if (!failed) {
      conversationId = answer.conversationId;
      listConversation(conversationId, answer.title);
      messages.push({ id: ids.userMessageId, role: "user", text: trimmed, parts: [] }, answer.message);
    } else if (sent) {
      conversationId = asked.state.conversationId;
      listConversation(conversationId, asked.state.title);
      messages.push({ id: ids.userMessageId, role: "user", text: trimmed, parts: [] });
      messages.push({
        id: ids.assistantMessageId, role: "error", text: failed.text, parts: asked.state.parts,
        meta: { fishCharged: asked.state.fishCharged },
      });
    }
    // One from the box that was not taken: settleBox says why.
    showFailure(failed && !sent && !fromBox ? failed : null);
    if (failed && (isAssistantSignInPrompt(failed.text) || isUnreachableText(failed.text))) {
      headSays(failureText(failed, () => t("assistant.notSent")), true);
    }
    render();
    loadConversations();
    // What the box holds now was sent while the stopped answer ended.
    if (sendNext) askFromBox();
    ended(sent);
    // Whether a failure stands (signed out, out of fish), or no longer does
    // once an answer came: the status line says so.
    await showStatus();
    return sent;
  }

  // The question in the box is sent, and the box emptied; it comes back
  // when the program did not take it (settleBox). While an answer runs it
  // stays in the box: it goes once the answer has ended when the answer
  // was stopped, and not by itself otherwise.
  async function askFromBox() {
    const text = question.value;
    if (!String(text).trim()) return;
    if (turn) {
      note = turn.stopping ? "queued" : "busy";
      render();
      return;
    }
    question.value = "";
    await ask(text, { fromBox: true });
  }

  // A question from the box has ended; `notTaken` is { order, text,
  // failure } when the program did not take it, else null. It waits with
  // any others while the box holds anything or another question is out:
  // what was typed since is the skipper's newer word, and the question out
  // (the follow-up sent right after Stop) the latest, which the same
  // refusal (a lapsed session, a service out of reach) may well send back
  // to the box too. Once no question is out and the box is empty, all that
  // wait come back together in the order they were asked, and the line
  // says that they were not sent and why; until then it says that they
  // wait. One back at once and alone is its failure's line, as any
  // failure's.
  function settleBox(notTaken) {
    if (notTaken) {
      keptBack.push(notTaken);
      keptBack.sort((a, b) => a.order - b.order);
    }
    if (keptBack.length === 0 || turn !== null || question.value.trim()) {
      message(...written);
      return;
    }
    const back = keptBack;
    keptBack = [];
    question.value = back.map((kept) => kept.text).join("\n\n");
    if (back.length === 1 && back[0] === notTaken) showFailure(notTaken.failure);
    else message(backLine(back), true);
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    return askFromBox();
  });
  // Enter sends the question; Shift+Enter starts a new line, and the Enter
  // that ends an input method's composition only ends it.
  question.addEventListener("keydown", (event) => {
    if (!isPlainEnter(event)) return undefined;
    event.preventDefault();
    return askFromBox();
  });
  // A box emptied by hand is free for the questions that wait.
  question.addEventListener("input", () => {
    if (keptBack.length > 0 && !question.value.trim()) settleBox(null);
  });
  cancelButton.addEventListener("click", (event) => {
    // The click left the focus on Stop, which is now held and then goes:
    // the box takes it, so that Enter sends the next question from there.
    question.focus({ preventScroll: true });
    // The second click of a double click (WebKit counts it in `detail`,
    // whatever was shown under the pointer between the two) stops nothing
    // more: the first stopped the answer it was aimed at, and the Stop of a
    // question sent meanwhile may have come under the pointer since. A
    // later click stops that one (GTK counts one soon after a double click
    // as its third), as does a key (`detail` 0).
    if (event.detail >= 2) return undefined;
    if (!turn || turn.stopping) return undefined;
    const stopped = turn;
    stopped.stopping = true;
    if (note === "busy") note = null; // what it said to wait for is done
    render();
    return invoke("assistant_cancel", { requestId: stopped.state.requestId }).catch(() => {
      // Not stopped after all: the answer goes on, and a question waiting
      // for it to end waits in the box again.
      if (turn !== stopped) return;
      stopped.stopping = false;
      if (note === "queued") note = "busy";
      render();
    });
  });
  picker.addEventListener("change", () => openConversation(picker.value));
  zonePicker.addEventListener("focus", renderZones);
  zonePicker.addEventListener("change", () => {
    zoneKey = zonePicker.value;
  });

  const listening = Promise.resolve(listen("assistant-event", (event) => {
    const payload = event && event.payload;
    if (payload && droppedRequests.has(payload.request_id)) {
      if (payload.kind === "spots_changed") onSpotsChanged();
      return;
    }
    if (!turn || !applyEvent(turn.state, payload)) return;
    if (payload.kind === "map_action") {
      const place = flyToOf(payload.action);
      if (place) onFlyTo(place);
    } else if (payload.kind === "spots_changed") {
      onSpotsChanged();
    }
    render();
  })).catch(() => null);

  // The question being answered is stopped and let go at once: the program
  // ends it in its own time, and whatever it sends of it is not shown.
  function dropTurn(why) {
    const gone = turn;
    gone.dropped = why;
    droppedRequests.add(gone.state.requestId);
    invoke("assistant_cancel", { requestId: gone.state.requestId }).catch(() => {});
    turn = null;
    note = null;
    showFailure(null); // the note about a question sent meanwhile, which stays in the box
    return gone;
  }

  // A conversation deleted elsewhere: gone from the picker and, when it is
  // the open one, from the panel; a question it is answering is stopped
  // and dropped at once.
  function forget(id) {
    const answering = turn !== null && turn.conversation === id;
    if (answering) dropTurn("deleted");
    if (conversationId === id || answering) {
      conversationId = null;
      messages = [];
      showFailure(null);
      render({ toEnd: true });
    }
    return loadConversations();
  }

  // Nobody is signed in any more: the program cannot go on with a question
  // being answered, which is dropped at once; its conversation stays open,
  // to be read again.
  function signedOut() {
    if (!turn) return;
    const gone = dropTurn("signed-out");
    if (conversationId !== null && gone.conversation === conversationId) unread = conversationId;
    render();
  }

  return {
    ask,
    listening,
    forget,
    signedOut,
    // A session read (sondrel_session's answer): one that finds nobody
    // signed in ends a running answer.
    sessionChanged(session) {
      if (!(session && session.signedIn)) signedOut();
    },
    // The program found that the service has ended the session: the head
    // says so. An answer being written goes on: the program ends it itself
    // and says why, as for any failed question.
    sessionEnded() {
      headSays(() => t("assistant.signIn"), true);
    },
    // The stored conversations changed elsewhere (a rename): the picker
    // reads them again.
    conversationsChanged: loadConversations,
    // The zones a question may carry changed (saved, archived, a drawing
    // begun or given up): the picker follows at once.
    zonesChanged: renderZones,
    load() {
      showStatus();
      loadConversations();
      renderZones();
      if (unread !== null && unread === conversationId && !turn) openConversation(conversationId);
    },
    rerender() {
      if (statusShown) showStatus(); // the program's words, in the new language
      drawAnew();
      renderPicker();
      renderZones();
    },
  };
}
