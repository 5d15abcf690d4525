// The stored assistant conversations: searchable list (chat_list, 220 ms
// after the last keystroke), one conversation's messages (chat_get; an
// answer stopped before it ended says so), rename (chat_rename) and delete
// (chat_delete). Nothing here writes a message.
// The assistant shows the same conversations: a rename or a delete here is
// told (onRenamed, onDeleted) once the program has done it, so that no panel
// keeps showing what is no longer so, and a conversation open here is read
// again with the list, since the assistant may have added to it meanwhile.
// Only the latest reading of a conversation is shown: one that comes back
// after another was opened, or after it was closed, is dropped.
// A conversation opened is shown in place of the list, at the top of the
// panel, where the eye is: drawn under a list of dozens it would lie out of
// sight, and the click would seem to do nothing. Closed (or deleted, or
// gone when read again), it gives the list back where it stood, so that
// the skipper goes on from the same row.
import { byId, clear, el, button, showDone, showMessage } from "./dom.mjs";
import { nameControl, t } from "./i18n.mjs";
import { dateTime } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { loadList } from "./unavailable.mjs";
import { fishLine, stoppedLine } from "./assistant_panel.mjs";
import { debounce, chatListArgs, fishChargedOf, messageRoleClass, previewText, roleTextKey, CHAT_SEARCH_DELAY_MS } from "./chats.mjs";

export function createChatsPanel(invoke, { confirm, prompt, onRenamed = () => {}, onDeleted = () => {} }) {
  const search = byId("chat-search");
  const panel = byId("panel-chats"); // what scrolls, the list or the conversation
  const browse = byId("chat-browse"); // the list, with its note when it cannot be read
  let conversations = null;
  let opened = null; // the answer of chat_get on show
  let readings = 0; // counts the readings of a conversation and the closings: the latest wins
  let listScroll = 0; // how far the list was scrolled when a conversation took its place

  function message(text, isError) {
    showMessage(byId("chats-message"), text, isError);
  }

  function renderList() {
    const list = clear(byId("chat-list"));
    if (!conversations) return;
    if (!conversations.length) list.appendChild(el("li", { text: t("chats.none"), className: "muted" }));
    for (const c of conversations) {
      const item = el("li", { className: "entry clickable", onClick: () => open(c.id) }, [
        el("div", { className: "entry-head" }, [
          el("strong", { text: c.title || t("chats.untitled") }),
          el("span", { className: "spacer" }),
          el("span", { className: "muted", text: dateTime(c.updatedAt) }),
        ]),
        el("div", { className: "muted", text: t("chats.messages", { n: c.messageCount }) }),
        c.preview ? el("div", { className: "note", text: previewText(c.preview) }) : null,
      ]);
      list.appendChild(item);
    }
  }

  // The conversation in the list's place, from the top of the panel.
  function showConversation(view) {
    view.hidden = false;
    if (browse.hidden) return;
    listScroll = panel.scrollTop;
    browse.hidden = true;
    search.hidden = true;
    panel.scrollTop = 0;
  }

  // The list back as it was scrolled, as near as a shorter list allows.
  // The search and the note stay at the panel's head while the list
  // scrolls under them, so the same scroll brings back the same rows under
  // the head whatever came or went in it meanwhile (a note): one counted
  // from the list's place on screen would slide the top rows under a head
  // grown by a note.
  function showList(view) {
    view.hidden = true;
    if (!browse.hidden) return;
    browse.hidden = false;
    search.hidden = false;
    panel.scrollTop = listScroll;
  }

  function renderOpened() {
    const view = clear(byId("chat-view"));
    if (!opened) {
      showList(view);
      return;
    }
    const { conversation, messages } = opened;
    view.appendChild(el("div", { className: "card-head" }, [
      el("strong", { text: conversation.title || t("chats.untitled") }),
      el("span", { className: "spacer" }),
      button(t("chats.rename"), () => rename(conversation)),
      button(t("chats.delete"), () => remove(conversation), "danger"),
      nameControl(button("×", () => close(), "close"), "close"),
    ]));
    for (const m of messages) {
      view.appendChild(el("div", { className: "chat-message " + messageRoleClass(m.role) }, [
        el("div", { className: "muted", text: t(roleTextKey(m.role)) + " · " + dateTime(m.createdAt) }),
        el("div", { className: "chat-text", text: m.text }),
        stoppedLine(m),
        fishLine(fishChargedOf(m)),
      ]));
    }
    showConversation(view);
  }

  async function load() {
    conversations = await loadList(invoke, "chat_list", chatListArgs(search.value), "chats-unavailable");
    renderList();
  }

  function close() {
    readings += 1;
    opened = null;
    renderOpened();
  }

  // The list again, and the open conversation as it now stands.
  async function refresh() {
    await load();
    if (!opened) return;
    const reading = ++readings;
    try {
      const answer = await invoke("chat_get", { id: opened.conversation.id });
      if (reading !== readings) return;
      opened = answer && answer.conversation ? answer : null;
      renderOpened();
    } catch (_) {
      // The messages shown stay; the next showing reads them again.
    }
  }

  async function open(id) {
    const reading = ++readings;
    try {
      const answer = await invoke("chat_get", { id });
      if (reading !== readings) return;
      opened = answer && answer.conversation ? answer : null;
      renderOpened();
      message(opened ? "" : () => t("chats.gone"), !opened);
    } catch (error) {
      if (reading === readings) message(errorText(error), true);
    }
  }

  async function rename(conversation) {
    const title = await prompt(() => t("chats.renameQuestion"), conversation.title);
    if (title === null) return;
    try {
      await invoke("chat_rename", { id: conversation.id, title });
      onRenamed(conversation.id);
      await load();
      await open(conversation.id);
    } catch (error) {
      message(errorText(error), true);
    }
  }

  async function remove(conversation) {
    const question = () => t("chats.deleteQuestion", { title: conversation.title || t("chats.untitled") });
    if (!(await confirm(question, { yesKey: "dialog.delete", danger: true }))) return;
    try {
      await invoke("chat_delete", { id: conversation.id });
      onDeleted(conversation.id);
      showDone(byId("chats-message"), () => t("chats.deleted"));
      close();
      await load();
    } catch (error) {
      message(errorText(error), true);
    }
  }

  search.addEventListener("input", debounce(load, CHAT_SEARCH_DELAY_MS));

  return {
    load: refresh,
    rerender() {
      renderList();
      renderOpened();
    },
  };
}
