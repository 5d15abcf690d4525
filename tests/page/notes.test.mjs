// A confirmation under a form says what was just done; it must not stand
// as the state of things afterwards: "Configuration saved." beside "There
// are unsaved changes". It goes as soon as the form is changed again, and
// by itself after a while; an error stays until something replaces it.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";

const byId = freshDocumentEachTest("vi");
const { DONE_SHOWN_MS } = await import("../../dist/js/dom.mjs");
const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");
const { createStorePanel } = await import("../../dist/js/store_panel.mjs");
const { createZonesPanel } = await import("../../dist/js/zones_panel.mjs");
const { createChatsPanel } = await import("../../dist/js/chats_panel.mjs");

const shown = (id) => (byId(id).hidden ? null : byId(id).textContent);

const config = {
  autoConnect: true, autoUdp: true, udpPorts: [10110], autoSerial: false, serialBauds: [], autoNetwork: false,
  tcpPorts: [], extraHosts: [], sources: [],
};

test("'saved' under the links configuration goes with the next edit, or after a while; a refusal stays", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  let refuse = null;
  const bridge = recordingBridge({
    ais_links_get_config: () => config,
    ais_links_set_config: () => {
      if (refuse) throw refuse;
      return { links: [], serialPorts: [] };
    },
    ais_links_scan: { links: [], serialPorts: [] },
  });
  createLinksPanel(bridge.invoke);
  byId("config").open = true;
  await byId("config").dispatch("toggle");
  const form = byId("config-form");

  await form.dispatch("submit");
  assert.equal(shown("config-message"), "Đã lưu cấu hình.");
  form.elements.udpPorts.value = "10110, 2000";
  await form.dispatch("input");
  assert.equal(shown("config-unsaved-note") !== null, true);
  assert.equal(shown("config-message"), null, "no 'saved' beside unsaved changes");

  await form.dispatch("submit");
  assert.equal(shown("config-message"), "Đã lưu cấu hình.");
  t.mock.timers.tick(DONE_SHOWN_MS - 1);
  assert.equal(shown("config-message"), "Đã lưu cấu hình.");
  t.mock.timers.tick(1);
  assert.equal(shown("config-message"), null);

  refuse = "Không lưu được cấu hình: ổ đĩa đầy";
  form.elements.udpPorts.value = "10110";
  await form.dispatch("input");
  await form.dispatch("submit");
  await form.dispatch("input");
  t.mock.timers.tick(10 * DONE_SHOWN_MS);
  assert.equal(shown("config-message"), "Không lưu được cấu hình: ổ đĩa đầy", "an error stays");

  await byId("links-scan").dispatch("click");
  assert.equal(shown("links-message"), "Đã quét xong.");
  t.mock.timers.tick(DONE_SHOWN_MS);
  assert.equal(shown("links-message"), null);
});

test("'own MMSI saved' goes when another number is typed, or after a while; a wrong number's error stays", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const bridge = recordingBridge({ set_own_mmsi: null, ais_status: { ownMmsi: 574110001, udpPort: null } });
  createStorePanel(bridge.invoke, { onChanged() {} });
  const form = byId("own-mmsi-form");
  form.elements.mmsi.value = "574110001";
  await form.dispatch("submit");
  assert.equal(shown("own-mmsi-message"), "Đã lưu MMSI tàu mình.");
  form.elements.mmsi.value = "57411000";
  await form.elements.mmsi.dispatch("input");
  assert.equal(shown("own-mmsi-message"), null);

  form.elements.mmsi.value = "";
  await form.dispatch("submit");
  assert.equal(shown("own-mmsi-message"), "Đã xóa MMSI tàu mình.");
  // A confirmation replaced by an error: the old timer does not take the error away.
  form.elements.mmsi.value = "12a";
  await form.dispatch("submit");
  t.mock.timers.tick(10 * DONE_SHOWN_MS);
  assert.equal(shown("own-mmsi-message"), "MMSI không hợp lệ: 12a");
  await form.elements.mmsi.dispatch("input");
  assert.equal(shown("own-mmsi-message"), "MMSI không hợp lệ: 12a", "typing takes only a confirmation away");
});

// The zones panel over a service that keeps `zones`, with a zone "Gò Nổi"
// of three corners drawn and named, ready to be saved.
async function zonesPanelDrawing(zones) {
  const bridge = recordingBridge({
    sondrel_api: ({ method, body }) => {
      if (method === "POST") {
        zones.push({ id: "z" + zones.length, ...body });
        return { status: 201, json: { result: zones.at(-1) } };
      }
      return { status: 200, json: { result: zones } };
    },
  });
  const panel = createZonesPanel(bridge.invoke, {
    language: () => "vi", onZones() {}, onDraft() {}, onFocus() {}, confirm: () => true,
  });
  await panel.load();
  await drawZone(panel);
  return panel;
}

async function drawZone(panel) {
  await byId("zone-draw").dispatch("click");
  for (const [lat, lon] of [[12, 109], [12, 110], [13, 110]]) panel.addPoint(lat, lon);
  byId("zone-form").elements.name.value = "Gò Nổi";
}

// `act()` puts `text` on the line `id` of a panel that the pointer is in:
// it stays there while the pointer does, and goes a while after it left.
async function waitsForThePointer(t, id, text, act) {
  let pointed = true;
  byId(id).closest = (selector) => (selector === ".panel" ? { matches: (state) => state === ":hover" && pointed } : null);
  await act();
  assert.equal(shown(id), text);
  t.mock.timers.tick(3 * DONE_SHOWN_MS);
  assert.equal(shown(id), text, "the pointer is on the list");
  pointed = false;
  t.mock.timers.tick(DONE_SHOWN_MS);
  assert.equal(shown(id), null);
}

test("'zone saved' goes after a while, not while the pointer is in its panel, where the list would move up under it", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  await zonesPanelDrawing([]);
  await waitsForThePointer(t, "zones-message", "Đã lưu vùng Gò Nổi.", () => byId("zone-form").dispatch("submit"));
});

test("'zone saved' waits too while a question lies over its panel under the pointer", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const panel = await zonesPanelDrawing([{ id: "z0", name: "Hòn Tre", coordinates: [[109, 12], [110, 12], [110, 13]] }]);
  // The panel at the right of the window; the question's overlay takes the
  // hover, so the engine says the panel is not under the pointer.
  const box = { left: 1160, top: 120, right: 1600, bottom: 1000 };
  byId("zones-message").closest = (selector) => (selector === ".panel" ? { matches: () => false, getBoundingClientRect: () => box } : null);
  await byId("zone-form").dispatch("submit");
  const move = (x, y) => document.dispatch("mousemove", { clientX: x, clientY: y });
  move(1540, 380); // on "Lưu trữ" of a zone, under the open question
  t.mock.timers.tick(3 * DONE_SHOWN_MS);
  assert.equal(shown("zones-message"), "Đã lưu vùng Gò Nổi.", "the rows stay under the pointer");
  move(600, 380); // over the map
  t.mock.timers.tick(DONE_SHOWN_MS);
  assert.equal(shown("zones-message"), null);
  move(1540, 380);
  await drawZone(panel);
  await byId("zone-form").dispatch("submit");
  document.dispatch("mouseout", { relatedTarget: null }); // the pointer left the window
  t.mock.timers.tick(DONE_SHOWN_MS);
  assert.equal(shown("zones-message"), null);
});

test("'conversation deleted' goes after a while, not while the pointer is on the list it would move", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const conversation = { id: "c1", title: "Gió mùa", createdAt: "", updatedAt: "" };
  let listed = [{ ...conversation, messageCount: 0, preview: "" }];
  const bridge = recordingBridge({
    chat_list: () => listed,
    chat_get: { conversation, messages: [] },
    chat_delete: () => { listed = []; return true; },
  });
  const panel = createChatsPanel(bridge.invoke, { confirm: () => true, prompt: () => null });
  await panel.load();
  await byId("chat-list").children[0].dispatch("click");
  const remove = byId("chat-view").children[0].children[3];
  await waitsForThePointer(t, "chats-message", "Đã xóa cuộc hội thoại.", () => remove.dispatch("click"));
});

