// The calm note of a part of the page whose command does not answer (for
// example "Command spots_list not found" before the program offers it):
// the part's own sentence, with the program's reason under it.
import { byId, setText } from "./dom.mjs";
import { errorText } from "./bridge.mjs";

// Shows the note with `reason`; null hides it.
export function showUnavailable(noteId, reason) {
  const note = byId(noteId);
  setText(note.querySelector(".reason"), reason === null ? "" : reason);
  if (note.hidden !== (reason === null)) note.hidden = reason === null;
}

// Asks for a panel's list: the array answered (any other answer is an
// empty list), or null after a rejection, whose text the note then shows.
export async function loadList(invoke, command, args, noteId) {
  try {
    const answer = await invoke(command, args);
    showUnavailable(noteId, null);
    return Array.isArray(answer) ? answer : [];
  } catch (error) {
    showUnavailable(noteId, errorText(error));
    return null;
  }
}
