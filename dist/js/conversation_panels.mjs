// The two panels that show the stored conversations: the assistant's, where
// they are continued, and the conversations panel, where they are read,
// renamed and deleted. They are made together so that neither shows what
// the other changed: a rename reaches the assistant's picker, a delete the
// program has done leaves the assistant at once (a question it was
// answering is stopped and dropped), and a refused one leaves it as it was.
// Each reads the store again when it is shown: the conversations panel its
// list and the conversation open in it, to which the assistant may have
// added; the assistant its status and its picker.
import { createAssistantPanel } from "./assistant_panel.mjs";
import { createChatsPanel } from "./chats_panel.mjs";

// `assistant` are the assistant panel's options; `confirm` and `prompt`
// ask the conversations panel's questions.
export function createConversationPanels(invoke, { assistant: assistantOptions, confirm, prompt }) {
  const assistant = createAssistantPanel(invoke, assistantOptions);
  const chats = createChatsPanel(invoke, {
    confirm,
    prompt,
    onRenamed: () => assistant.conversationsChanged(),
    onDeleted: (id) => assistant.forget(id),
  });
  return {
    assistant,
    chats,
    // The tab of that name was brought forward.
    shown(tab) {
      if (tab === "chats") chats.load();
      if (tab === "assistant") assistant.load();
    },
    rerender() {
      chats.rerender();
      assistant.rerender();
    },
  };
}
