// A small stand-in for the browser the page runs in: elements that keep
// text as text, a document with visibility (fresh for each test, in the
// test's language), a fake clock whose timers run only when a test moves
// time forward, and a bridge to the program that records the calls. Enough
// for the page's modules, which touch the DOM only through textContent,
// attributes, inline styles and events.
import test from "node:test";
import { setLanguage } from "../../dist/js/i18n.mjs";

export class FakeElement {
  constructor(tag) {
    this.tagName = tag.toUpperCase();
    this.children = [];
    this.listeners = {};
    this.attributes = {};
    this.dataset = {};
    this.style = {};
    this.hidden = false;
    this.open = false;
    this.className = "";
    this.title = "";
    this.value = "";
    this.scrollTop = 0;
    this._text = "";
    this._reason = null;
    this._fields = new Map();
    // A form's named fields, made on first use.
    this.elements = new Proxy({}, {
      get: (_, name) => {
        if (typeof name !== "string") return undefined;
        if (!this._fields.has(name)) this._fields.set(name, new FakeElement("input"));
        return this._fields.get(name);
      },
    });
    this.classList = {
      toggle: (name, on) => {
        const names = new Set(this.className.split(" ").filter(Boolean));
        if (on) names.add(name);
        else names.delete(name);
        this.className = [...names].join(" ");
      },
    };
  }
  set textContent(value) {
    this._text = String(value);
    this.children = [];
  }
  get textContent() {
    return this._text + this.children.map((c) => c.textContent).join("");
  }
  // Markup is never parsed here: a test that finds text in innerHTML would
  // find a page that builds markup from data.
  set innerHTML(_) {
    throw new Error("the page must not write markup");
  }
  // Takes the focus as a browser's element does. A click does not move it
  // here: a test that stands for WebKitGTK's click on a button, which does,
  // focuses the button first.
  focus() {
    globalThis.document.activeElement = this;
  }
  // No layout here: a test that needs boxes gives an element its own.
  getBoundingClientRect() {
    return { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
  }
  closest() {
    return null;
  }
  appendChild(child) {
    this.children.push(child);
    return child;
  }
  removeChild(child) {
    this.children = this.children.filter((c) => c !== child);
    return child;
  }
  // Moves the child when it is here already, as a browser's does.
  insertBefore(child, before) {
    this.children = this.children.filter((c) => c !== child);
    const at = before === null ? -1 : this.children.indexOf(before);
    if (at < 0) this.children.push(child);
    else this.children.splice(at, 0, child);
    return child;
  }
  replaceChildren(...nodes) {
    this.textContent = "";
    for (const node of nodes) this.appendChild(node);
  }
  setAttribute(name, value) {
    this.attributes[name] = String(value);
  }
  removeAttribute(name) {
    delete this.attributes[name];
  }
  // An attribute given with setAttribute, or a data- one through dataset.
  hasAttribute(name) {
    if (name in this.attributes) return true;
    if (!name.startsWith("data-")) return false;
    const key = name.slice(5).replace(/-([a-z])/g, (_, c) => c.toUpperCase());
    return this.dataset[key] !== undefined;
  }
  // Only the selectors of translateDocument: "[attribute]".
  querySelectorAll(selector) {
    const wanted = /^\[([a-z-]+)\]$/.exec(selector);
    if (!wanted) throw new Error("unexpected selector " + selector);
    const found = [];
    const visit = (node) => {
      for (const child of node.children) {
        if (child.hasAttribute(wanted[1])) found.push(child);
        visit(child);
      }
    };
    visit(this);
    return found;
  }
  querySelector(selector) {
    if (selector !== ".reason") throw new Error("unexpected selector " + selector);
    if (!this._reason) this._reason = new FakeElement("span");
    return this._reason;
  }
  addEventListener(type, handler) {
    (this.listeners[type] = this.listeners[type] || []).push(handler);
  }
  click() {
    return this.dispatch("click");
  }
  dispatch(type, event = {}) {
    const results = [];
    for (const handler of this.listeners[type] || []) {
      results.push(handler({ type, target: this, button: 0, preventDefault() {}, ...event }));
    }
    return Promise.all(results);
  }
}

export function installDocument() {
  const elements = new Map();
  const document = new FakeElement("document");
  document.visibilityState = "visible";
  document.activeElement = null;
  document.getElementById = (id) => {
    if (!elements.has(id)) elements.set(id, new FakeElement("div"));
    return elements.get(id);
  };
  document.createElement = (tag) => new FakeElement(tag);
  // Every element looked up by id, with what it holds.
  document.querySelectorAll = (selector) => {
    const root = new FakeElement("root");
    root.children = [...elements.values()];
    return root.querySelectorAll(selector);
  };
  globalThis.document = document;
  globalThis.Node = FakeElement;
  return document;
}

// Gives each test of a file a fresh document in `language` (so that no
// panel of an earlier test hears its events); call it before importing the
// panels, which look up their elements when they load. Returns a lookup by id.
export function freshDocumentEachTest(language) {
  const fresh = () => {
    installDocument();
    setLanguage(language);
  };
  fresh();
  test.beforeEach(fresh);
  return (id) => globalThis.document.getElementById(id);
}

// A bridge that records calls and answers from `answers` (value or
// function of the arguments); a thrown text becomes a rejection.
export function recordingBridge(answers) {
  const calls = [];
  const invoke = async (command, args = {}) => {
    calls.push([command, args]);
    if (!(command in answers)) throw "Command " + command + " not found";
    const answer = answers[command];
    return typeof answer === "function" ? answer(args) : answer;
  };
  return { calls, invoke };
}

// Timers (and repeating ones) that fire only inside advance(); `now` is in
// ms from the start.
export function fakeClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const settle = () => new Promise((resolve) => setImmediate(resolve));
  const add = (fn, delay, every) => {
    const id = nextId++;
    timers.set(id, { at: now + delay, fn, every });
    return id;
  };
  return {
    get now() {
      return now;
    },
    setTimeout: (fn, delay) => add(fn, delay, null),
    setInterval: (fn, delay) => add(fn, delay, delay),
    clearTimeout(id) {
      timers.delete(id);
    },
    clearInterval(id) {
      timers.delete(id);
    },
    pending: () => timers.size,
    settle,
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (!due || timer.at < due[1].at)) due = [id, timer];
        }
        if (!due) break;
        const [id, timer] = due;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}
