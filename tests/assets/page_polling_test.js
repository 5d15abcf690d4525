// The page's polling, run in Node against a small stand-in for the DOM and
// a fake clock: the intervals of ais_live and ais_links_status, the slower
// pace after repeated failures and with the panel closed, the pause while
// the window is hidden, and the calm "not available" note.
//
// Usage: node page_polling_test.js <path of dist/app.js>
"use strict";

const assert = require("assert");
const fs = require("fs");
const vm = require("vm");

const source = fs.readFileSync(process.argv[2], "utf8");

class FakeElement {
  constructor(tag) {
    this.tagName = tag;
    this.children = [];
    this.listeners = {};
    this.hidden = false;
    this.open = true;
    this.className = "";
    this._text = "";
    this._reason = null;
  }
  set textContent(value) {
    this._text = String(value);
    this.children = [];
  }
  get textContent() {
    return this._text + this.children.map((c) => c.textContent).join("");
  }
  appendChild(child) {
    this.children.push(child);
    return child;
  }
  querySelector(selector) {
    assert.strictEqual(selector, ".reason");
    if (!this._reason) this._reason = new FakeElement("span");
    return this._reason;
  }
  addEventListener(type, handler) {
    (this.listeners[type] = this.listeners[type] || []).push(handler);
  }
  dispatch(type) {
    for (const handler of this.listeners[type] || []) handler({ type });
  }
}

// One page in a fresh context. `answer(command, args)` gives the bridge's
// promise for each call.
function loadPage(answer) {
  let now = 0;
  let nextTimerId = 1;
  const timers = new Map();
  const calls = [];
  const elements = new Map();
  const document = new FakeElement("document");
  document.visibilityState = "visible";
  document.title = "";
  document.getElementById = (id) => {
    if (!elements.has(id)) elements.set(id, new FakeElement(id));
    return elements.get(id);
  };
  document.createElement = (tag) => new FakeElement(tag);

  const context = {
    document,
    Node: FakeElement,
    console,
    Date: class extends Date {
      constructor(...args) {
        super(...(args.length ? args : [Date.UTC(2025, 2, 1) + now]));
      }
      static now() {
        return Date.UTC(2025, 2, 1) + now;
      }
    },
    setTimeout(fn, delay) {
      const id = nextTimerId++;
      timers.set(id, { at: now + delay, fn });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
  };
  context.window = context;
  context.window.sondrel = {
    invoke(command, args) {
      calls.push({ at: now, command, args });
      return answer(command, args);
    },
  };
  vm.createContext(context);

  const settle = () => new Promise((resolve) => setImmediate(resolve));

  const page = {
    calls,
    element: (id) => document.getElementById(id),
    async start() {
      vm.runInContext(source, context);
      await settle();
    },
    // Moves the clock forward, running each timer that falls due.
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (!due || timer.at < due[1].at)) due = [id, timer];
        }
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
        await settle();
      }
      now = end;
    },
    // Opens or closes the AIS panel as a click would.
    async setPanelOpen(open) {
      const panel = document.getElementById("ais-panel");
      panel.open = open;
      panel.dispatch("toggle");
      await settle();
    },
    async setVisibility(state) {
      document.visibilityState = state;
      document.dispatch("visibilitychange");
      await settle();
    },
    times(command) {
      return calls.filter((c) => c.command === command).map((c) => c.at / 1000);
    },
  };
  return page;
}

const liveAnswer = { at: "2025-03-01T00:00:00.000Z", own: null, targets: [] };
const linksAnswer = {
  autoConnect: true, scanning: false, lastScanAt: null, links: [], serialPorts: [],
  sentencesPerMin: 0, targetsLive: 0,
};

function answering(overrides) {
  return (command, args) => {
    if (overrides && overrides[command]) return overrides[command](args);
    if (command === "core:app|name") return Promise.resolve("Halvoria Sondrel");
    if (command === "core:app|version") return Promise.resolve("0.4.8");
    if (command === "ais_live") return Promise.resolve(liveAnswer);
    if (command === "ais_links_status") return Promise.resolve(linksAnswer);
    return Promise.reject("Command " + command + " not found");
  };
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test("polls both commands every 2 s with the panel open", async () => {
  const page = loadPage(answering());
  await page.start();
  await page.advance(10000);
  assert.deepStrictEqual(page.times("ais_live"), [0, 2, 4, 6, 8, 10]);
  assert.deepStrictEqual(page.times("ais_links_status"), [0, 2, 4, 6, 8, 10]);
  const live = page.calls.find((c) => c.command === "ais_live");
  assert.strictEqual(JSON.stringify(live.args), '{"maxAgeMinutes":30}');
  assert.strictEqual(page.element("app-version").textContent, "version 0.4.8");
  assert.strictEqual(page.element("app-name").textContent, "Halvoria Sondrel");
});

test("polls the links every 10 s while the panel is closed, at once when opened", async () => {
  const page = loadPage(answering());
  await page.start();
  await page.setPanelOpen(false);
  await page.advance(25000);
  assert.deepStrictEqual(page.times("ais_links_status"), [0, 10, 20]);
  await page.setPanelOpen(true);
  await page.advance(4000);
  assert.deepStrictEqual(page.times("ais_links_status"), [0, 10, 20, 25, 27, 29]);
});

test("slows ais_live to 10 s after more than 3 failures in a row, then recovers", async () => {
  let failing = true;
  const page = loadPage(answering({
    ais_live: () => (failing ? Promise.reject("Command ais_live not found") : Promise.resolve(liveAnswer)),
  }));
  await page.start();
  await page.advance(26000);
  assert.deepStrictEqual(page.times("ais_live"), [0, 2, 4, 6, 16, 26]);
  assert.strictEqual(page.element("live-unavailable").hidden, false);
  assert.strictEqual(page.element("live-content").hidden, true);
  assert.strictEqual(page.element("live-unavailable").querySelector(".reason").textContent,
                     "Command ais_live not found");
  failing = false;
  await page.advance(14000);
  assert.deepStrictEqual(page.times("ais_live"), [0, 2, 4, 6, 16, 26, 36, 38, 40]);
  assert.strictEqual(page.element("live-unavailable").hidden, true);
  assert.strictEqual(page.element("live-content").hidden, false);
});

test("three failures in a row keep the 2 s pace", async () => {
  let calls = 0;
  const page = loadPage(answering({
    ais_live: () => (++calls <= 3 ? Promise.reject("busy") : Promise.resolve(liveAnswer)),
  }));
  await page.start();
  await page.advance(8000);
  assert.deepStrictEqual(page.times("ais_live"), [0, 2, 4, 6, 8]);
});

test("polls nothing while the window is hidden and at once when shown", async () => {
  const page = loadPage(answering());
  await page.start();
  await page.advance(1000);
  await page.setVisibility("hidden");
  await page.advance(30000);
  assert.deepStrictEqual(page.times("ais_live"), [0]);
  assert.deepStrictEqual(page.times("ais_links_status"), [0]);
  await page.setVisibility("visible");
  await page.advance(2000);
  assert.deepStrictEqual(page.times("ais_live"), [0, 31, 33]);
  assert.deepStrictEqual(page.times("ais_links_status"), [0, 31, 33]);
});

test("a rejected links status shows the note, not the table", async () => {
  const page = loadPage(answering({
    ais_links_status: () => Promise.reject("state not managed for field `links` on command `ais_links_status`"),
  }));
  await page.start();
  assert.strictEqual(page.element("links-unavailable").hidden, false);
  assert.strictEqual(page.element("links-content").hidden, true);
  assert.match(page.element("links-unavailable").querySelector(".reason").textContent, /not managed/);
});

test("texts from the program are shown as text, never as markup", async () => {
  const page = loadPage(answering({
    ais_live: () => Promise.resolve({
      at: "2025-03-01T00:00:00.000Z", own: null,
      targets: [{ mmsi: 1, name: "<img src=x onerror=alert(1)>", isOwn: false, shipClass: "A",
                  lat: 1, lon: 2, cog: null, sog: null, heading: null, navStatus: null,
                  positionAt: "2025-03-01T00:00:00.000Z" }],
    }),
  }));
  await page.start();
  const rows = page.element("live-rows");
  assert.strictEqual(rows.children.length, 1);
  assert.strictEqual(rows.children[0].children[0].textContent, "<img src=x onerror=alert(1)>");
});

(async () => {
  let failed = 0;
  for (const { name, body } of tests) {
    try {
      await body();
      console.log("ok - " + name);
    } catch (error) {
      failed += 1;
      console.log("not ok - " + name + "\n" + (error && error.stack ? error.stack : error));
    }
  }
  process.exit(failed ? 1 : 0);
})();
