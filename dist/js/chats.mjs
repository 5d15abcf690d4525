// The stored assistant conversations, read-only until the assistant itself
// is part of the program: the list (searched 220 ms after the last
// keystroke), one conversation's messages, rename and delete.

export const CHAT_SEARCH_DELAY_MS = 220;

// Calls `fn` once the calls have paused for `ms`; `env` gives the timers.
export function debounce(fn, ms, env = globalThis) {
  let timer = null;
  return (...args) => {
    env.clearTimeout(timer);
    timer = env.setTimeout(() => {
      timer = null;
      fn(...args);
    }, ms);
  };
}

export function chatListArgs(query) {
  const trimmed = String(query || "").trim();
  return trimmed ? { query: trimmed } : {};
}

export function messageRoleClass(role) {
  return role === "user" || role === "assistant" || role === "error" ? "chat-" + role : "chat-other";
}

// The key of the text that names a message's role.
export function roleTextKey(role) {
  return "chats.role." + messageRoleClass(role).slice("chat-".length);
}
