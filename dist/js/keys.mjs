// What a key press means to the page, read the same way in every box.
//
// Vietnamese, Thai and Chinese are typed through an input method: it holds
// the letters of a word being composed, and the Enter (or Escape, or Tab)
// that ends the composition is its own, not the page's. WebKit hands the
// page that keydown all the same, marked as composing, or only with the key
// code 229 (the mark is not always set). Such a press never sends, saves,
// answers or cancels anything here, and its default is left to the input
// method. (A form's own submission on Enter needs no such care: WebKit
// sends no keypress for a key the input method took, and the form is sent
// only on that keypress.)

// A press that belongs to an input method's composition.
export function isInputMethodKey(event) {
  return Boolean(event.isComposing) || event.keyCode === 229;
}

// Enter with no modifier, outside a composition.
export function isPlainEnter(event) {
  return event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey &&
    !isInputMethodKey(event);
}

// Escape with no modifier, outside a composition.
export function isPlainEscape(event) {
  return event.key === "Escape" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey &&
    !isInputMethodKey(event);
}

// Escape pressed anywhere inside `node` (a form, a card) presses its
// Cancel or close button, which `cancel()` gives (or null when there is none).
export function escapePresses(node, cancel) {
  node.addEventListener("keydown", (event) => {
    const target = isPlainEscape(event) ? cancel() : null;
    if (!target) return;
    event.preventDefault();
    target.click();
  });
}
