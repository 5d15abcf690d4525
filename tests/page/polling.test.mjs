// The page's polling against a fake clock: ais_live and ais_links_status at
// their paces (2 s; ais_live 10 s after more than three failures in a row,
// the links 10 s while the AIS panel is closed and at once when it opens),
// nothing while the window is hidden, and the program's reason handed on
// while a command is not available.
import test from "node:test";
import assert from "node:assert/strict";
import { FakeElement, fakeClock } from "./fake_dom.mjs";
import { createPoller, linksDelay } from "../../dist/js/polling.mjs";
import { createLiveFeed } from "../../dist/js/live.mjs";

const liveAnswer = { at: "2025-03-01T00:00:00.000Z", own: null, targets: [] };

// The two polls as the page wires them, over a fake bridge.
function page(answer) {
  const clock = fakeClock();
  const document = new FakeElement("document");
  document.visibilityState = "visible";
  const env = { document, setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout };
  const calls = [];
  const shown = [];
  const invoke = (command, args) => {
    calls.push({ at: clock.now, command, args });
    return answer(command, args);
  };
  let panelOpen = true;
  const feed = createLiveFeed(invoke, {
    show: (live) => shown.push({ live }),
    unavailable: (reason) => shown.push({ reason }),
  });
  const live = createPoller(feed.poll, feed.delay, env);
  const links = createPoller(() => invoke("ais_links_status").catch(() => {}), () => linksDelay(panelOpen), env);
  return {
    calls,
    shown,
    clock,
    async start() {
      live.now();
      links.now();
      await clock.settle();
    },
    async setPanelOpen(open) {
      panelOpen = open;
      if (open) links.now();
      else links.reschedule();
      await clock.settle();
    },
    async setVisibility(state) {
      document.visibilityState = state;
      document.dispatch("visibilitychange");
      await clock.settle();
    },
    times: (command) => calls.filter((c) => c.command === command).map((c) => c.at / 1000),
  };
}

function answering(overrides = {}) {
  return (command, args) => {
    if (overrides[command]) return overrides[command](args);
    if (command === "ais_live") return Promise.resolve(liveAnswer);
    if (command === "ais_links_status") return Promise.resolve({ links: [] });
    return Promise.reject("Command " + command + " not found");
  };
}

test("polls both commands every 2 s with the panel open, ais_live for 30 minutes", async () => {
  const p = page(answering());
  await p.start();
  await p.clock.advance(10000);
  assert.deepEqual(p.times("ais_live"), [0, 2, 4, 6, 8, 10]);
  assert.deepEqual(p.times("ais_links_status"), [0, 2, 4, 6, 8, 10]);
  assert.equal(JSON.stringify(p.calls.find((c) => c.command === "ais_live").args), '{"maxAgeMinutes":30}');
});

test("polls the links every 10 s while the panel is closed, at once when it opens", async () => {
  const p = page(answering());
  await p.start();
  await p.setPanelOpen(false);
  await p.clock.advance(25000);
  assert.deepEqual(p.times("ais_links_status"), [0, 10, 20]);
  await p.setPanelOpen(true);
  await p.clock.advance(4000);
  assert.deepEqual(p.times("ais_links_status"), [0, 10, 20, 25, 27, 29]);
});

test("slows ais_live to 10 s after more than 3 failures in a row, then recovers", async () => {
  let failing = true;
  const p = page(answering({
    ais_live: () => (failing ? Promise.reject("Command ais_live not found") : Promise.resolve(liveAnswer)),
  }));
  await p.start();
  await p.clock.advance(26000);
  assert.deepEqual(p.times("ais_live"), [0, 2, 4, 6, 16, 26]);
  assert.deepEqual(p.shown.at(-1), { reason: "Command ais_live not found" });
  failing = false;
  await p.clock.advance(14000);
  assert.deepEqual(p.times("ais_live"), [0, 2, 4, 6, 16, 26, 36, 38, 40]);
  assert.deepEqual(p.shown.at(-1).live, liveAnswer);
});

test("three failures in a row keep the 2 s pace", async () => {
  let calls = 0;
  const p = page(answering({
    ais_live: () => (++calls <= 3 ? Promise.reject("busy") : Promise.resolve(liveAnswer)),
  }));
  await p.start();
  await p.clock.advance(8000);
  assert.deepEqual(p.times("ais_live"), [0, 2, 4, 6, 8]);
});

test("polls nothing while the window is hidden and at once when shown", async () => {
  const p = page(answering());
  await p.start();
  await p.clock.advance(1000);
  await p.setVisibility("hidden");
  await p.clock.advance(30000);
  assert.deepEqual(p.times("ais_live"), [0]);
  assert.deepEqual(p.times("ais_links_status"), [0]);
  await p.setVisibility("visible");
  await p.clock.advance(2000);
  assert.deepEqual(p.times("ais_live"), [0, 31, 33]);
  assert.deepEqual(p.times("ais_links_status"), [0, 31, 33]);
});

test("a slow answer is never overlapped by the next call", async () => {
  let release;
  const p = page(answering({
    ais_live: () => new Promise((resolve) => { release = () => resolve(liveAnswer); }),
  }));
  await p.start();
  await p.clock.advance(9000);
  assert.deepEqual(p.times("ais_live"), [0]);
  release();
  await p.clock.settle();
  await p.clock.advance(2000);
  assert.deepEqual(p.times("ais_live"), [0, 11]);
});

test("an answer that is not an object is shown as an empty picture", async () => {
  const p = page(answering({ ais_live: () => Promise.resolve(null) }));
  await p.start();
  assert.deepEqual(p.shown.at(-1), { live: { at: null, own: null, targets: [] } });
});
