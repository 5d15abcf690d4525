// Small helpers that build the page's elements. Data from the program only
// ever becomes text (textContent, attribute values), never markup.
import { setFixedText, setLiveText } from "./i18n.mjs";

export function el(tag, options = {}, children = []) {
  const node = document.createElement(tag);
  if (options.text !== undefined && options.text !== null) node.textContent = String(options.text);
  if (options.className) node.className = options.className;
  if (options.title) node.title = options.title;
  if (options.attrs) {
    for (const [name, value] of Object.entries(options.attrs)) {
      if (value !== undefined && value !== null && value !== false) node.setAttribute(name, String(value));
    }
  }
  if (options.onClick) node.addEventListener("click", options.onClick);
  // For rows that a poll redraws: a press picks at once, before the row
  // can be replaced between the press and the release of a click.
  if (options.onPress) {
    node.addEventListener("mousedown", (event) => {
      if (event.button === 0) options.onPress(event);
    });
  }
  for (const child of children) if (child) node.appendChild(child);
  return node;
}

export function clear(node) {
  node.textContent = "";
  return node;
}

// Makes `nodes` (elements; nulls skipped) the element children of
// `parent`, in that order, leaving those already in place where they are:
// WebKit drops a click whose pressed node left the page before the
// release, even for a moment.
export function placeChildren(parent, nodes) {
  const wanted = nodes.filter(Boolean);
  const kept = new Set(wanted);
  for (const child of [...parent.children]) if (!kept.has(child)) parent.removeChild(child);
  wanted.forEach((node, i) => {
    const at = parent.children[i] || null;
    if (at !== node) parent.insertBefore(node, at);
  });
}

// Writes a text only when it differs from the one shown: an unchanged text
// then costs no layout and no repaint when a poll comes back with it.
export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// A list of terms (dl) drawn from [term, value, className] entries, its
// elements kept from one drawing to the next and only their texts and
// marks written where they changed: a list drawn again at every poll would
// otherwise leave new elements held until the next one, long enough to
// reach the script engine's old generation (live_records.mjs).
export function writeTerms(list, entries) {
  while (list.children.length < 2 * entries.length) {
    list.appendChild(el("dt"));
    list.appendChild(el("dd"));
  }
  while (list.children.length > 2 * entries.length) list.removeChild(list.children[list.children.length - 1]);
  entries.forEach(([term, value, className = ""], i) => {
    const dd = list.children[2 * i + 1];
    setText(list.children[2 * i], term);
    setText(dd, String(value));
    if (dd.className !== className) dd.className = className;
  });
}

export function byId(id) {
  return document.getElementById(id);
}

export function button(text, onClick, className) {
  return el("button", { text, className, attrs: { type: "button" }, onClick });
}

// A table row of texts and nodes.
export function row(cells, options = {}) {
  const tr = el("tr", options);
  for (const cell of cells) {
    const td = document.createElement("td");
    if (cell instanceof Node) td.appendChild(cell);
    else td.textContent = cell === undefined || cell === null ? "" : String(cell);
    tr.appendChild(td);
  }
  return tr;
}

// A message line under a form: an error text from the program, or a short
// confirmation. Errors are shown exactly as answered; a text of the page is
// given as a function that makes it (() => t(...)), so that it follows a
// change of language while it stands.
export function showMessage(node, text, isError) {
  clearTimeout(doneTimers.get(node));
  doneTimers.delete(node);
  if (typeof text === "function") setLiveText(node, text);
  else setFixedText(node, text || "");
  node.classList.toggle("error", Boolean(isError));
  node.hidden = !node.textContent;
}

// A confirmation says what was just done; left standing it would read as
// the state of things long after ("saved" beside unsaved changes). It goes
// after a while, or sooner when what it says no longer holds (dropDone). An
// error is never taken away this way: it stays until something replaces it.
// While the pointer is in the confirmation's panel it waits: the lines
// under it would move up under the pointer as it goes. That holds also
// while a question lies over the panel (archive this zone?): the pointer
// is then on the question, not on the panel for the engine, but the lines
// it goes back to lie under it, so where the pointer is counts, not what it
// is on.
export const DONE_SHOWN_MS = 8000;
const doneTimers = new WeakMap(); // message line -> timer of its confirmation

// The pointer's last place on the page in client pixels, null once it left
// the page; followed from the first confirmation on.
let pointer = null;
const followed = new WeakSet();
function followPointer(doc) {
  if (!doc || typeof doc.addEventListener !== "function" || followed.has(doc)) return;
  followed.add(doc);
  doc.addEventListener("mousemove", (event) => {
    pointer = { x: event.clientX, y: event.clientY };
  }, true);
  doc.addEventListener("mouseout", (event) => {
    if (!event.relatedTarget) pointer = null;
  }, true);
}

function pointerIn(node) {
  const panel = node.closest(".panel");
  if (!panel) return false;
  if (panel.matches(":hover")) return true;
  if (!pointer || typeof panel.getBoundingClientRect !== "function") return false;
  const box = panel.getBoundingClientRect();
  return pointer.x >= box.left && pointer.x < box.right && pointer.y >= box.top && pointer.y < box.bottom;
}

export function showDone(node, make) {
  followPointer(globalThis.document);
  showMessage(node, make, false);
  const expire = () => {
    if (pointerIn(node)) doneTimers.set(node, setTimeout(expire, DONE_SHOWN_MS / 4));
    else showMessage(node, "", false);
  };
  doneTimers.set(node, setTimeout(expire, DONE_SHOWN_MS));
}

// Takes a confirmation away at once; any other message stays.
export function dropDone(node) {
  if (doneTimers.has(node)) showMessage(node, "", false);
}
