// The page's texts in the skipper's language: Vietnamese by default, or
// English, Thai, Simplified or Traditional Chinese on request. Each language
// has its own table of the page's texts, and the program's account, zone and
// assistant messages come in the same language (the commands take the code);
// dates are written in the language's locale. The choice is kept in the
// page's local storage. Elements carry their text key in data-t (text),
// data-t-placeholder, data-t-title or data-t-label (the name a screen reader
// gives a control that shows no words), so a change of language rewrites
// them in place; texts that code builds are asked for with t() each time
// they are drawn.
import { TEXTS } from "./texts.mjs";

export const LANGUAGES = ["vi", "en", "th", "zh-CN", "zh-TW"];
const DEFAULT_LANGUAGE = "vi";
const STORAGE_KEY = "sondrel.language";
const LOCALES = { vi: "vi-VN", en: "en-GB", th: "th-TH", "zh-CN": "zh-CN", "zh-TW": "zh-TW" };
// The table of the page's own texts for a language; t() takes a key that
// it lacks from Vietnamese.
const tableOf = (code) => TEXTS[code];

let language = DEFAULT_LANGUAGE;
const listeners = [];

export function getLanguage() {
  return language;
}

export function locale() {
  return LOCALES[language];
}

// Takes the stored choice, if any; an unknown value keeps the default.
export function loadLanguage(storage) {
  let stored = null;
  try {
    stored = storage ? storage.getItem(STORAGE_KEY) : null;
  } catch (_) {
    stored = null;
  }
  language = LANGUAGES.includes(stored) ? stored : DEFAULT_LANGUAGE;
  return language;
}

export function setLanguage(code, storage) {
  if (!LANGUAGES.includes(code)) return;
  language = code;
  try {
    if (storage) storage.setItem(STORAGE_KEY, code);
  } catch (_) {
    // a page without storage keeps the choice until it is closed
  }
  for (const listener of listeners) listener(code);
}

export function onLanguageChange(listener) {
  listeners.push(listener);
}

// The plural category of a count in the page's language: "one" or another
// of the Unicode names. Vietnamese, Thai and Chinese have no plural, so
// every count there is "other".
const pluralRules = new Map();
export function pluralOf(count) {
  const code = locale();
  if (!pluralRules.has(code)) pluralRules.set(code, new Intl.PluralRules(code));
  const value = Number(count);
  return Number.isFinite(value) ? pluralRules.get(code).select(value) : "other";
}

// The text for `key` in the current language with {name} filled from
// `params`; a key missing in the language's table falls back to Vietnamese,
// an unknown key shows itself so that the gap is visible. {name:one|other} is the word
// that agrees with the count `name`: "{n} {n:point|points}" reads "1 point"
// and "3 points"; a language without plurals writes its one word instead.
export function t(key, params) {
  const table = tableOf(language);
  let text = table[key];
  if (text === undefined) text = TEXTS[DEFAULT_LANGUAGE][key];
  if (text === undefined) return key;
  if (!params) return text;
  return text.replace(/\{(\w+)(?::([^{}|]*)\|([^{}]*))?\}/g, (whole, name, one, other) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    if (one === undefined) return String(params[name]);
    return pluralOf(params[name]) === "one" ? one : other;
  });
}

// Nodes whose text code made with t(): the function that makes it again.
const liveTexts = new WeakMap();

// Writes `make()` into `node` now and again after each change of language.
export function setLiveText(node, make) {
  liveTexts.set(node, make);
  node.setAttribute("data-t-live", "");
  node.textContent = make();
}

// A text the program worded in `worded` (the language code the command was
// given), as a maker for setLiveText: the program's words while that
// language stands, and after a change `otherwise()`, the page's own words
// for what happened, since the program's cannot be asked for again without
// doing it again. `current` tells the language of the moment.
export function programText(text, worded, otherwise, current = getLanguage) {
  return () => (current() === worded ? text : otherwise());
}

// Writes a text that stays as it is (the program's own words).
export function setFixedText(node, text) {
  liveTexts.delete(node);
  node.removeAttribute("data-t-live");
  node.textContent = text;
}

export function translateDocument(root) {
  for (const node of root.querySelectorAll("[data-t]")) node.textContent = t(node.dataset.t);
  for (const node of root.querySelectorAll("[data-t-live]")) {
    const make = liveTexts.get(node);
    if (make) node.textContent = make();
  }
  for (const node of root.querySelectorAll("[data-t-placeholder]")) {
    node.placeholder = t(node.dataset.tPlaceholder);
  }
  for (const node of root.querySelectorAll("[data-t-title]")) node.title = t(node.dataset.tTitle);
  for (const node of root.querySelectorAll("[data-t-label]")) node.setAttribute("aria-label", t(node.dataset.tLabel));
}

// Names a control that shows a sign rather than words (a map's + and −, a
// ×): its tooltip and its name for screen readers, in the language of the
// moment and again after each change. Gives the node back.
export function nameControl(node, key) {
  node.dataset.tTitle = key;
  node.dataset.tLabel = key;
  node.title = t(key);
  node.setAttribute("aria-label", t(key));
  return node;
}

// The text for `key`, or `fallback` when neither language has one: for
// values of the program (a navigation status, a ship class) that the page
// names when it knows them and shows as they are otherwise.
export function tOr(key, fallback) {
  const known = key in tableOf(language) || key in TEXTS[DEFAULT_LANGUAGE];
  return known ? t(key) : fallback;
}
