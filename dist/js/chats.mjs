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

// The fish a stored answer used ("fishCharged" in its meta), or null when
// the turn reported none.
export function fishChargedOf(message) {
  const meta = message && message.meta;
  const fish = meta && typeof meta === "object" ? meta.fishCharged : null;
  return typeof fish === "number" && Number.isFinite(fish) ? fish : null;
}

// A conversation's title as a one-line choice: a long title is cut, with an
// ellipsis, so that a picker stays as wide as its column (the CSS ellipsis
// cuts it further where the column is narrower).
export const TITLE_CHOICE_CHARS = 60;
export function titleChoice(title) {
  const chars = Array.from(String(title).replace(/\s+/g, " ").trim());
  return chars.length > TITLE_CHOICE_CHARS ? chars.slice(0, TITLE_CHOICE_CHARS - 1).join("").trimEnd() + "…" : chars.join("");
}
