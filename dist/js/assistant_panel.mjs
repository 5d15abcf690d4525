// The assistant panel: ask a question about the map, the vessel or the
// fishing grounds and watch the answer arrive. A question goes out with
// assistant_chat and the map as the skipper sees it; while the program
// works, the panel follows the "assistant-event" events of that request
// (answer and thinking text, tool chips, charts and maps, fish charged) and
// offers to stop it (assistant_cancel). When assistant_chat answers, the
// stored answer replaces what the events built; a failure shows its text as
// the program wrote it. Earlier conversations are continued from chat_list
// and chat_get; assistant_status says whether the assistant can be used.
import { byId, clear, el, button, showMessage } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { messageRoleClass, roleTextKey } from "./chats.mjs";
import { applyEvent, chatRequest, chipText, createTurnState, messageParts, newId } from "./assistant_turn.mjs";

function partNode(part, cards) {
  if (part.type === "text") return el("div", { className: "chat-text", text: part.text });
  if (part.type === "thinking") return el("div", { className: "chat-thinking muted", text: part.text });
  if (part.type === "tool") {
    return el("span", { className: "chip tool-" + (part.state || "running"), text: chipText(part), title: part.name });
  }
  if (part.type === "artifact" && part.artifact) {
    const card = cards ? cards.node(part.artifact) : null;
    if (card) return card;
    const title = part.artifact.title || part.artifact.type || "";
    return el("div", { className: "chat-artifact card", text: title });
  }
  return null;
}

function messageNode(role, parts, extra, cards) {
  return el("div", { className: "chat-message " + messageRoleClass(role) }, [
    el("div", { className: "muted", text: t(roleTextKey(role)) }),
    ...parts.map((part) => partNode(part, cards)),
    extra || null,
  ]);
}

export function createAssistantPanel(invoke, { listen, mapContext, language, makeId = newId, artifactCards = null }) {
  const form = byId("assistant-form");
  const question = byId("assistant-question");
  const cancelButton = byId("assistant-cancel");
  const picker = byId("assistant-conversation");
  let conversationId = null;
  let messages = []; // stored messages of the open conversation
  let turn = null; // the question being answered: { state, question }
  let conversations = [];

  function message(text, isError) {
    showMessage(byId("assistant-message"), text, isError);
  }

  function render() {
    const view = clear(byId("assistant-messages"));
    for (const m of messages) view.appendChild(messageNode(m.role, messageParts(m), null, artifactCards));
    if (turn) {
      view.appendChild(messageNode("user", [{ type: "text", text: turn.question }]));
      const fish = turn.state.fishCharged !== null ? el("div", { className: "muted", text: t("assistant.fish", { n: turn.state.fishCharged }) }) : null;
      view.appendChild(messageNode("assistant", turn.state.parts.length ? turn.state.parts : [{ type: "thinking", text: t("assistant.working") }], fish, artifactCards));
    }
    cancelButton.hidden = !turn;
    renderPicker();
  }

  function renderPicker() {
    clear(picker);
    picker.appendChild(el("option", { text: t("assistant.newConversation"), attrs: { value: "" } }));
    for (const c of conversations) {
      picker.appendChild(el("option", { text: c.title || t("chats.untitled"), attrs: { value: c.id } }));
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

  async function openConversation(id) {
    if (turn) return;
    if (!id) {
      conversationId = null;
      messages = [];
      message("", false);
      render();
      return;
    }
    try {
      const answer = await invoke("chat_get", { id });
      conversationId = answer && answer.conversation ? answer.conversation.id : null;
      messages = answer && Array.isArray(answer.messages) ? answer.messages : [];
      message(conversationId ? "" : t("chats.gone"), !conversationId);
    } catch (error) {
      message(errorText(error), true);
    }
    render();
  }

  async function showStatus() {
    const line = byId("assistant-status");
    try {
      const status = await invoke("assistant_status", { language: language() });
      line.textContent = status.message || t("assistant.ready", { model: status.model || "" });
      line.classList.toggle("error", Boolean(status.message));
    } catch (error) {
      line.textContent = errorText(error);
      line.classList.toggle("error", true);
    }
  }

  async function ask(text) {
    const trimmed = String(text || "").trim();
    if (!trimmed || turn) return;
    const ids = { requestId: makeId(), userMessageId: makeId(), assistantMessageId: makeId() };
    const conversation = conversationId || makeId();
    turn = { question: trimmed, state: createTurnState(ids.requestId) };
    message("", false);
    render();
    const request = chatRequest({ question: trimmed, conversationId: conversation, language: language(), context: mapContext(), ids });
    try {
      const answer = await invoke("assistant_chat", { request });
      conversationId = answer.conversationId;
      messages.push({ id: ids.userMessageId, role: "user", text: trimmed, parts: [] }, answer.message);
    } catch (error) {
      // The program stored the question (and the failure) when it got that far.
      if (turn.state.conversationId) {
        conversationId = turn.state.conversationId;
        messages.push({ id: ids.userMessageId, role: "user", text: trimmed, parts: [] });
        messages.push({ id: ids.assistantMessageId, role: "error", text: errorText(error), parts: turn.state.parts });
      }
      message(errorText(error), true);
      if (turn.state.billing) showStatus();
    }
    turn = null;
    question.value = "";
    render();
    loadConversations();
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    return ask(question.value);
  });
  cancelButton.addEventListener("click", () => {
    if (turn) return invoke("assistant_cancel", { requestId: turn.state.requestId }).catch(() => {});
    return undefined;
  });
  picker.addEventListener("change", () => openConversation(picker.value));

  const listening = Promise.resolve(listen("assistant-event", (event) => {
    if (turn && applyEvent(turn.state, event && event.payload)) render();
  })).catch(() => null);

  return {
    ask,
    listening,
    load() {
      showStatus();
      loadConversations();
    },
    rerender: render,
  };
}
