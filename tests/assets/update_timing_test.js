// The page's update timing, in Node with a fake clock: the first check 5 s
// after start, then every 4 hours, again when the network comes back, a
// failed check that does not stop the schedule, and the download progress
// built from the install's channel messages.
//
// Usage: node update_timing_test.js <path of dist/update_timing.js>
"use strict";

const assert = require("assert");
const { scheduleUpdateChecks, followDownload } = require(process.argv[2]);

function fakeClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  return {
    setTimeout(fn, delay) {
      const id = nextId++;
      timers.set(id, { fn, at: now + delay, every: null });
      return id;
    },
    setInterval(fn, delay) {
      const id = nextId++;
      timers.set(id, { fn, at: now + delay, every: delay });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    clearInterval(id) {
      timers.delete(id);
    },
    // Runs every timer due up to `ms` from now, in time order.
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (!next || timer.at < next[1].at)) next = [id, timer];
        }
        if (!next) break;
        const [id, timer] = next;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
      }
      now = end;
    },
    pending() {
      return timers.size;
    },
  };
}

function fakeWindow() {
  const listeners = {};
  return {
    addEventListener(type, fn) {
      (listeners[type] = listeners[type] || []).push(fn);
    },
    removeEventListener(type, fn) {
      listeners[type] = (listeners[type] || []).filter((f) => f !== fn);
    },
    fire(type) {
      for (const fn of listeners[type] || []) fn({ type });
    },
  };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

async function checksAtStartEveryFourHoursAndWhenOnline() {
  const clock = fakeClock();
  const window = fakeWindow();
  let checks = 0;
  const stop = scheduleUpdateChecks(() => checks++, clock, window);

  clock.advance(4999);
  await settle();
  assert.strictEqual(checks, 0, "no check before 5 s");
  clock.advance(1);
  await settle();
  assert.strictEqual(checks, 1, "the first check at 5 s");

  clock.advance(4 * 3600 * 1000 - 5000 - 1);
  await settle();
  assert.strictEqual(checks, 1);
  clock.advance(1);
  await settle();
  assert.strictEqual(checks, 2, "again after 4 hours");
  clock.advance(8 * 3600 * 1000);
  await settle();
  assert.strictEqual(checks, 4, "and every 4 hours after that");

  window.fire("online");
  await settle();
  assert.strictEqual(checks, 5, "when the network is back");

  stop();
  window.fire("online");
  clock.advance(24 * 3600 * 1000);
  await settle();
  assert.strictEqual(checks, 5, "nothing after stop");
  assert.strictEqual(clock.pending(), 0);
}

async function aFailedCheckDoesNotStopTheSchedule() {
  const clock = fakeClock();
  const window = fakeWindow();
  const errors = [];
  let checks = 0;
  scheduleUpdateChecks(
    () => {
      checks++;
      if (checks === 1) throw "thrown";
      return Promise.reject("Could not fetch a valid release JSON from the remote");
    },
    clock,
    window,
    (error) => errors.push(error),
  );
  clock.advance(5000);
  await settle();
  window.fire("online");
  await settle();
  clock.advance(4 * 3600 * 1000);
  await settle();
  assert.strictEqual(checks, 3);
  assert.deepStrictEqual(errors, [
    "thrown",
    "Could not fetch a valid release JSON from the remote",
    "Could not fetch a valid release JSON from the remote",
  ]);
}

function followsADownload() {
  const known = followDownload();
  assert.strictEqual(known.percent(), null);
  known.apply({ event: "started", data: { contentLength: 400 } });
  known.apply({ event: "progress", data: { chunkLength: 100 } });
  assert.strictEqual(known.percent(), 25);
  known.apply({ event: "progress", data: { chunkLength: 300 } });
  assert.strictEqual(known.percent(), 100);
  assert.deepStrictEqual(known.apply({ event: "finished" }), { received: 400, total: 400, finished: true });

  const unknown = followDownload();
  unknown.apply({ event: "started", data: { contentLength: null } });
  unknown.apply({ event: "progress", data: { chunkLength: 10 } });
  assert.strictEqual(unknown.percent(), null, "no percentage without a length");
  unknown.apply({ event: "finished" });
  assert.strictEqual(unknown.percent(), 100);

  const empty = followDownload();
  empty.apply({ event: "finished" });
  assert.strictEqual(empty.percent(), 100, "an empty body sends only finished");
}

(async () => {
  await checksAtStartEveryFourHoursAndWhenOnline();
  await aFailedCheckDoesNotStopTheSchedule();
  followsADownload();
  console.log("update timing: all cases passed");
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
