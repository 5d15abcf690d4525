// Questions the page asks inside itself: a confirmation (yes or no) and a
// short text (a new title). The engine's own confirm and prompt boxes are
// not used: they carry the window's address as their title and speak the
// engine's language, not the page's. One question stands at a time; asking
// another answers the standing one as cancelled.
//
// Each question is a promise: confirm() resolves true or false, prompt()
// the text or null. The keyboard works as in any desktop dialog: Enter acts
// on the control that has the focus (on Cancel it cancels; in the text
// field it takes the text), Escape cancels, and Tab stays inside the box.
// A confirmation opens with the focus on the safe choice (cancel), so that
// a stray Enter or Space destroys nothing; a press on the question's text
// leaves the focus where it was, so the keys still answer. A key that ends
// an input method's composition (a Vietnamese, Thai or Chinese word being
// typed) answers nothing. The texts are made again after a change of
// language while the box stands.
import { el } from "./dom.mjs";
import { setLiveText, t } from "./i18n.mjs";
import { isInputMethodKey } from "./keys.mjs";

// `host` is the element the box is put into (the page's body).
export function createAskDialog(host) {
  let standing = null; // { finish(answer), restore }

  // A text given as a function follows a change of language.
  const writeText = (node, text) => (typeof text === "function" ? setLiveText(node, text) : (node.textContent = String(text)));

  function ask({ text, yesKey, danger, value }) {
    if (standing) standing.finish(null);
    const before = typeof document !== "undefined" ? document.activeElement : null;
    const message = el("p", { className: "ask-text", attrs: { id: "ask-text" } });
    writeText(message, text);
    const input = value === undefined ? null : el("input", { attrs: { type: "text", "aria-labelledby": "ask-text" } });
    if (input) input.value = value === null ? "" : String(value);
    const no = el("button", { attrs: { type: "button" } });
    const yes = el("button", { className: danger ? "danger" : "primary", attrs: { type: "button" } });
    setLiveText(no, () => t("dialog.cancel"));
    setLiveText(yes, () => t(yesKey || "dialog.ok"));
    const box = el("div", { className: "ask-box", attrs: { role: "dialog", "aria-modal": "true", "aria-labelledby": "ask-text" } }, [
      message, input, el("div", { className: "actions" }, [el("span", { className: "spacer" }), no, yes]),
    ]);
    const overlay = el("div", { className: "ask-overlay" }, [box]);

    return new Promise((resolve) => {
      const finish = (answer) => {
        if (!standing || standing.overlay !== overlay) return;
        standing = null;
        host.removeChild(overlay);
        if (before && typeof before.focus === "function") before.focus();
        resolve(answer);
      };
      const accept = () => finish(input ? input.value : true);
      const cancel = () => finish(input ? null : false);
      standing = { overlay, finish: () => cancel() };
      yes.addEventListener("click", accept);
      no.addEventListener("click", cancel);
      // A press outside the box cancels, as Escape does. A press inside it
      // but on none of its controls (the question's text, the margins)
      // would take the focus out of the controls, and the keys with it.
      overlay.addEventListener("mousedown", (event) => {
        if (event.target === overlay) cancel();
        else if (event.target !== input && event.target !== no && event.target !== yes) event.preventDefault();
      });
      overlay.addEventListener("keydown", (event) => {
        if (isInputMethodKey(event)) return;
        if (event.key === "Escape") {
          event.preventDefault();
          cancel();
        } else if (event.key === "Enter") {
          // The browser would click a focused button as well, on the
          // keypress that follows, and by then the focus is back where the
          // question came from: its default goes, and this is the one answer.
          event.preventDefault();
          if (event.target === no) cancel();
          else if (event.target === yes || (input && event.target === input)) accept();
        } else if (event.key === "Tab") {
          // The focus goes round the box's own controls only.
          const stops = [input, no, yes].filter(Boolean);
          const at = stops.indexOf(event.target);
          const next = stops[(at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length] || stops[0];
          event.preventDefault();
          next.focus();
        }
      });
      host.appendChild(overlay);
      if (input) {
        input.focus();
        if (typeof input.select === "function") input.select();
      } else {
        no.focus();
      }
    });
  }

  return {
    // `text` is the question, or a function that makes it in the current
    // language; `yesKey` names the text of the button that agrees
    // ("dialog.ok" when not given); `danger` marks a step that destroys.
    confirm(text, { yesKey, danger } = {}) {
      return ask({ text, yesKey, danger });
    },
    // Resolves the text as typed (the caller trims it), or null.
    prompt(text, value) {
      return ask({ text, value: value === undefined ? "" : value, yesKey: "dialog.save" });
    },
  };
}
