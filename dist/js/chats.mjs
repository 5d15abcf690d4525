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

// Whether a stored answer was stopped before it ended ("cancelled" in its
// meta): Stop, or its conversation deleted while it was answered.
export function stoppedOf(message) {
  const meta = message && message.meta;
  return Boolean(meta && typeof meta === "object" && meta.cancelled === true);
}

// A conversation's title as a one-line choice: a long title is cut, with an
// ellipsis, so that a picker stays as wide as its column (the CSS ellipsis
// cuts it further where the column is narrower).
export const TITLE_CHOICE_CHARS = 60;
export function titleChoice(title) {
  const chars = Array.from(String(title).replace(/\s+/g, " ").trim());
  return chars.length > TITLE_CHOICE_CHARS ? chars.slice(0, TITLE_CHOICE_CHARS - 1).join("").trimEnd() + "…" : chars.join("");
}

// The program keeps the first PREVIEW_CHARS characters of a conversation's
// newest question or answer that has text as its preview, cut wherever they
// end. One that long is taken as cut: it ends at the last word boundary
// instead, with an ellipsis, and a single word longer than the preview is
// cut between characters.
export const PREVIEW_CHARS = 160;
export function previewText(preview) {
  const chars = Array.from(String(preview));
  if (chars.length < PREVIEW_CHARS) return chars.join("");
  const text = chars.join("");
  const boundary = text.search(/\s+\S*$/);
  const kept = boundary > 0 ? text.slice(0, boundary) : chars.slice(0, PREVIEW_CHARS - 1).join("");
  return kept.replace(/[\s,;:.\-–—]+$/u, "") + "…";
}
