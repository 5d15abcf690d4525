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
import { byId, clear, el, button, showDone, showMessage } from "./dom.mjs";
import { nameControl, t } from "./i18n.mjs";
import { dateTime } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { loadList } from "./unavailable.mjs";
import { fishLine, stoppedLine } from "./assistant_panel.mjs";
import { debounce, chatListArgs, fishChargedOf, messageRoleClass, previewText, roleTextKey, CHAT_SEARCH_DELAY_MS } from "./chats.mjs";

export function createChatsPanel(invoke, { confirm, prompt, onRenamed = () => {}, onDeleted = () => {} }) {
  const search = byId("chat-search");
  let conversations = null;
  let opened = null; // the answer of chat_get on show
  let readings = 0; // counts the readings of a conversation and the closings: the latest wins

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

  function renderOpened() {
    const view = clear(byId("chat-view"));
    if (!opened) {
      view.hidden = true;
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
    view.hidden = false;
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
      message(opened ? "" : () => t("chats.gone"), !opened);
      renderOpened();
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
      close();
      showDone(byId("chats-message"), () => t("chats.deleted"));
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
