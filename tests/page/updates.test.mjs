// The page's updates: checks 5 s after start, every 4 hours and when the
// network comes back (a failed check never stops them); the download's
// progress from the install's channel messages; and the update bar over a
// stand-in DOM: an offer with its notes, "later", a forced update that
// offers quitting, an install followed on its channel until the restart,
// and a failed install shown with the program's text and tried again.
import test from "node:test";
import assert from "node:assert/strict";
import { fakeClock, freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { scheduleUpdateChecks, followDownload } from "../../dist/js/updates.mjs";

freshDocumentEachTest("vi");
const { createUpdatePanel } = await import("../../dist/js/update_panel.mjs");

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

test("checks 5 s after start, every 4 hours and when the network is back", async () => {
  const clock = fakeClock();
  const window = fakeWindow();
  let checks = 0;
  const stop = scheduleUpdateChecks(() => checks++, clock, window);

  await clock.advance(4999);
  assert.equal(checks, 0, "no check before 5 s");
  await clock.advance(1);
  assert.equal(checks, 1, "the first check at 5 s");

  await clock.advance(4 * 3600 * 1000 - 5000 - 1);
  assert.equal(checks, 1);
  await clock.advance(1);
  assert.equal(checks, 2, "again after 4 hours");
  await clock.advance(8 * 3600 * 1000);
  assert.equal(checks, 4, "and every 4 hours after that");

  window.fire("online");
  await settle();
  assert.equal(checks, 5, "when the network is back");

  stop();
  window.fire("online");
  await clock.advance(24 * 3600 * 1000);
  assert.equal(checks, 5, "nothing after stop");
  assert.equal(clock.pending(), 0);
});

test("a failed check does not stop the schedule", async () => {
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
  await clock.advance(5000);
  window.fire("online");
  await settle();
  await clock.advance(4 * 3600 * 1000);
  assert.equal(checks, 3);
  assert.deepEqual(errors, [
    "thrown",
    "Could not fetch a valid release JSON from the remote",
    "Could not fetch a valid release JSON from the remote",
  ]);
});

test("a download's progress comes from the channel's messages", () => {
  const known = followDownload();
  assert.equal(known.percent(), null);
  known.apply({ event: "started", data: { contentLength: 400 } });
  known.apply({ event: "progress", data: { chunkLength: 100 } });
  assert.equal(known.percent(), 25);
  known.apply({ event: "progress", data: { chunkLength: 300 } });
  assert.equal(known.percent(), 100);
  assert.deepEqual(known.apply({ event: "finished" }), { received: 400, total: 400, finished: true });

  const unknown = followDownload();
  unknown.apply({ event: "started", data: { contentLength: null } });
  unknown.apply({ event: "progress", data: { chunkLength: 10 } });
  assert.equal(unknown.percent(), null, "no percentage without a length");
  unknown.apply({ event: "finished" });
  assert.equal(unknown.percent(), 100);

  const empty = followDownload();
  empty.apply({ event: "finished" });
  assert.equal(empty.percent(), 100, "an empty body sends only finished");
});

// ---- the update bar ----------------------------------------------------------

const offer = {
  currentVersion: "0.4.8",
  version: "0.5.0",
  notes: "  Bản đồ nhanh hơn\n",
  pubDate: "2026-12-01T00:00:00Z",
  forceUpdate: false,
};

class FakeChannel {
  constructor() {
    this.onmessage = () => {};
    FakeChannel.made.push(this);
  }
}
FakeChannel.made = [];

// A bridge whose answers the test sets; update_install waits for the test.
function updateBridge() {
  const bridge = { calls: [], check: null, installs: [] };
  bridge.invoke = (command, args = {}) => {
    bridge.calls.push([command, args]);
    if (command === "update_check") return Promise.resolve(bridge.check);
    if (command === "app_quit") return Promise.resolve(null);
    if (command === "update_install") {
      return new Promise((resolve, reject) => bridge.installs.push({ resolve, reject, channel: args.onEvent }));
    }
    return Promise.reject("Command " + command + " not found");
  };
  return bridge;
}

function all(node) {
  return [node, ...node.children.flatMap(all)];
}
const buttons = (panel) => all(panel.element).filter((n) => n.tagName === "BUTTON").map((n) => n.textContent);
const pressButton = (panel, text) => {
  const found = all(panel.element).find((n) => n.tagName === "BUTTON" && n.textContent === text);
  assert.ok(found, "no button " + text + " in " + buttons(panel));
  return found.dispatch("click");
};
const shown = (panel) => (panel.element.hidden ? "" : panel.element.textContent);

test("an offer shows its version, date and notes as sent; later hides it until another version", async () => {
  const bridge = updateBridge();
  const panel = createUpdatePanel(bridge.invoke, { Channel: FakeChannel });
  assert.equal(panel.element.hidden, true);

  assert.equal(await panel.check(), null);
  assert.equal(panel.element.hidden, true, "nothing offered");

  bridge.check = offer;
  await panel.check();
  assert.equal(panel.element.hidden, false);
  assert.match(shown(panel), /Có phiên bản mới 0\.5\.0/);
  assert.match(shown(panel), /đang dùng 0\.4\.8/);
  assert.match(shown(panel), /2026-12-01T00:00:00Z/);
  const notes = all(panel.element).find((n) => n.tagName === "PRE");
  assert.equal(notes.textContent, "  Bản đồ nhanh hơn\n", "notes untrimmed");
  assert.deepEqual(buttons(panel), ["Cài đặt và khởi động lại", "Để sau"]);

  await pressButton(panel, "Để sau");
  assert.equal(panel.element.hidden, true);
  await panel.check();
  assert.equal(panel.element.hidden, true, "the same offer stays put away");
  bridge.check = { ...offer, version: "0.5.1", notes: null, pubDate: null };
  await panel.check();
  assert.equal(panel.element.hidden, false, "a newer release is shown again");
  assert.equal(all(panel.element).some((n) => n.tagName === "PRE"), false, "no notes, no notes box");

  setLanguage("en");
  assert.match(shown(panel), /Version 0\.5\.1 is available/);
  assert.deepEqual(buttons(panel), ["Install and restart", "Later"]);

  bridge.check = null;
  await panel.check();
  assert.equal(panel.element.hidden, true, "the service withdrew it");
  assert.equal(bridge.calls.filter(([c]) => c === "update_install").length, 0);
});

test("a forced update offers quitting instead of later", async () => {
  const bridge = updateBridge();
  const panel = createUpdatePanel(bridge.invoke, { Channel: FakeChannel });
  bridge.check = { ...offer, forceUpdate: true };
  await panel.check();
  assert.match(shown(panel), /bắt buộc/);
  assert.deepEqual(buttons(panel), ["Cài đặt và khởi động lại", "Thoát ứng dụng"]);
  await pressButton(panel, "Thoát ứng dụng");
  assert.deepEqual(bridge.calls.at(-1), ["app_quit", {}]);
});

test("an install follows its channel until the restart; a check meanwhile keeps it shown", async () => {
  const bridge = updateBridge();
  const panel = createUpdatePanel(bridge.invoke, { Channel: FakeChannel });
  bridge.check = offer;
  await panel.check();
  pressButton(panel, "Cài đặt và khởi động lại");
  await settle();
  assert.equal(bridge.installs.length, 1);
  const { channel } = bridge.installs[0];
  assert.ok(channel instanceof FakeChannel, "the install gets a channel as onEvent");
  assert.deepEqual(buttons(panel), [], "no second install while one runs");

  channel.onmessage({ event: "started", data: { contentLength: 400 } });
  assert.match(shown(panel), /Đang tải bản cập nhật… 0%/);
  channel.onmessage({ event: "progress", data: { chunkLength: 100 } });
  assert.match(shown(panel), /25%/);
  const bar = all(panel.element).find((n) => n.tagName === "PROGRESS");
  assert.equal(bar.attributes.value, "25");

  bridge.check = null;
  await panel.check();
  assert.equal(panel.element.hidden, false, "the release being installed stays shown");

  channel.onmessage({ event: "progress", data: { chunkLength: 300 } });
  channel.onmessage({ event: "finished" });
  assert.match(shown(panel), /ứng dụng sẽ tự khởi động lại/);
  // The program answers nothing on success: the application starts again.
  await settle();
  assert.match(shown(panel), /ứng dụng sẽ tự khởi động lại/);
});

test("a download without a length shows what has arrived", async () => {
  const bridge = updateBridge();
  const panel = createUpdatePanel(bridge.invoke, { Channel: FakeChannel });
  bridge.check = offer;
  await panel.check();
  panel.install();
  await settle();
  const { channel } = bridge.installs[0];
  channel.onmessage({ event: "started", data: { contentLength: null } });
  channel.onmessage({ event: "progress", data: { chunkLength: 3 * 1024 * 1024 } });
  assert.match(shown(panel), /Đang tải bản cập nhật… 3\.0 MB/);
  const bar = all(panel.element).find((n) => n.tagName === "PROGRESS");
  assert.equal("value" in bar.attributes, false, "an indeterminate bar");
});

test("a failed install shows the program's text and can be tried again", async () => {
  const bridge = updateBridge();
  const panel = createUpdatePanel(bridge.invoke, { Channel: FakeChannel });
  bridge.check = offer;
  await panel.check();
  const first = panel.install();
  await settle();
  bridge.installs[0].channel.onmessage({ event: "finished" });
  bridge.installs[0].reject("The signature verification failed");
  await first;
  assert.match(shown(panel), /Không cài được bản cập nhật: The signature verification failed/);
  assert.deepEqual(buttons(panel), ["Cài đặt và khởi động lại", "Để sau"]);

  // A late message of the failed install changes nothing.
  bridge.installs[0].channel.onmessage({ event: "started", data: { contentLength: 10 } });
  assert.doesNotMatch(shown(panel), /Đang tải/);

  pressButton(panel, "Cài đặt và khởi động lại");
  await settle();
  assert.equal(bridge.installs.length, 2, "a second attempt starts over");
  assert.notEqual(bridge.installs[1].channel, bridge.installs[0].channel);
  assert.doesNotMatch(shown(panel), /Không cài được/);
});
