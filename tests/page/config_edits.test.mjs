// The links configuration while it is edited: edits not yet saved survive
// folding and unfolding the section and a change of language, are shown as
// unsaved (on the folded section too), and go only by Save or by the
// discard button that names them. Each field of a manual source is named
// above it in full.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";
import { setLanguage, t, translateDocument } from "../../dist/js/i18n.mjs";
import { configToForm, hasUnsavedEdits, emptySourceRow } from "../../dist/js/links_config.mjs";

const byId = freshDocumentEachTest("vi");
const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");

const stored = {
  autoConnect: true, autoUdp: true, udpPorts: [10110, 2000], autoSerial: true, serialBauds: [38400, 4800],
  autoNetwork: true, tcpPorts: [10110], extraHosts: [],
  sources: [{ id: "tcp:192.168.1.20:10110", kind: "tcp", enabled: true, host: "192.168.1.20", port: 10110, path: null, baud: null, label: "Cabin" }],
};

test("a form differs from the one it was filled from only by what the program would keep", () => {
  const saved = configToForm(stored);
  const cases = [
    ["unchanged", saved, false],
    ["the same ports, typed otherwise", { ...saved, udpPorts: "10110 ;2000" }, false],
    ["an endpoint typed back as it was (its id cleared)", { ...saved, sources: [{ ...saved.sources[0], id: "", port: "10110 " }] }, false],
    ["a port more", { ...saved, udpPorts: "10110, 2000, 4001" }, true],
    ["a switch", { ...saved, autoSerial: false }, true],
    ["a source added, still empty", { ...saved, sources: [...saved.sources, emptySourceRow("udp")] }, true],
    ["a source removed", { ...saved, sources: [] }, true],
    ["a label", { ...saved, sources: [{ ...saved.sources[0], label: "Mast" }] }, true],
    ["an entry that cannot be sent", { ...saved, tcpPorts: "abc" }, true],
  ];
  for (const [what, current, expected] of cases) assert.equal(hasUnsavedEdits(saved, current), expected, what);
  assert.equal(hasUnsavedEdits(null, saved), false, "nothing loaded, nothing to lose");
});

// The input of a source's field, found by its name.
function sourceInput(source, name) {
  for (const line of source.children) {
    for (const node of line.children) {
      if (node.tagName === "LABEL" && node.children[1].attributes.name === "source-" + name) return node.children[1];
    }
  }
  return null;
}

function setUp() {
  let config = stored;
  const bridge = recordingBridge({
    ais_links_get_config: () => config,
    ais_links_set_config: (args) => {
      config = args.config;
      return { links: [], serialPorts: [] };
    },
  });
  const panel = createLinksPanel(bridge.invoke);
  const section = byId("config");
  const fold = async (open) => {
    section.open = open;
    await section.dispatch("toggle");
  };
  const reads = () => bridge.calls.filter(([c]) => c === "ais_links_get_config").length;
  const sources = () => byId("config-sources").children;
  const unsaved = () => {
    const chip = !byId("config-unsaved").hidden;
    assert.equal(!byId("config-unsaved-note").hidden, chip, "the note goes with the chip");
    return chip;
  };
  return { bridge, panel, fold, reads, sources, unsaved };
}

test("a source added and not saved survives folding, unfolding and a change of language", async () => {
  const { bridge, panel, fold, reads, sources, unsaved } = setUp();
  await fold(true);
  assert.equal(reads(), 1);
  assert.equal(unsaved(), false);
  assert.equal(byId("config-reload").textContent, "Đọc lại");

  byId("config-new-kind").value = "serial";
  await byId("config-add").dispatch("click");
  const path = sourceInput(sources()[1], "path");
  path.value = "/dev/ttyUSB0";
  await path.dispatch("input");
  assert.equal(unsaved(), true);
  assert.equal(byId("config-reload").textContent, "Bỏ thay đổi");
  const kinds = sources()[1].children[0].children[1];
  assert.deepEqual(kinds.children.map((option) => option.textContent), ["UDP", "TCP", "gpsd", "Cổng serial"]);
  assert.equal(kinds.attributes.title, "Loại nguồn");

  await fold(false);
  assert.equal(unsaved(), true, "the folded section still says so");
  await fold(true);
  assert.equal(reads(), 1, "the saved configuration is not read over the edits");
  assert.equal(sourceInput(sources()[1], "path").value, "/dev/ttyUSB0");

  setLanguage("en");
  translateDocument(document);
  panel.rerender();
  assert.equal(sourceInput(sources()[1], "path").value, "/dev/ttyUSB0");
  assert.equal(byId("config-reload").textContent, "Discard changes");
  assert.equal(unsaved(), true);
  const remove = sources()[1].children[0].children.at(-1);
  assert.deepEqual([remove.textContent, remove.title, remove.attributes["aria-label"]], ["×", "Remove this source", "Remove this source"]);

  await byId("config-form").dispatch("submit");
  const sent = bridge.calls.find(([c]) => c === "ais_links_set_config")[1].config.sources;
  assert.deepEqual(sent.map((s) => [s.kind, s.path]), [["tcp", null], ["serial", "/dev/ttyUSB0"]]);
  assert.equal(unsaved(), false, "saved: what the program keeps now");
  assert.equal(byId("config-reload").textContent, "Reload");
});

test("edits go by the discard button, and an edit undone by hand is no edit", async () => {
  const { fold, reads, sources, unsaved } = setUp();
  await fold(true);
  const port = sourceInput(sources()[0], "port");
  port.value = "2000";
  await port.dispatch("input");
  assert.equal(unsaved(), true);
  port.value = "10110";
  await port.dispatch("input");
  assert.equal(unsaved(), false);

  const ports = byId("config-form").elements.udpPorts;
  ports.value = "10110";
  await byId("config-form").dispatch("input");
  assert.equal(unsaved(), true);
  await byId("config-reload").dispatch("click");
  assert.equal(reads(), 2);
  assert.equal(ports.value, "10110, 2000");
  assert.equal(unsaved(), false);
  assert.equal(byId("config-reload").textContent, "Đọc lại");
});

test("each field of a source is named above it in full, with no placeholder to cut", async () => {
  const { fold, sources } = setUp();
  await fold(true);
  byId("config-new-kind").value = "serial";
  await byId("config-add").dispatch("click");
  for (const [index, names] of [[0, ["label", "host", "port"]], [1, ["label", "path", "baud"]]]) {
    for (const name of names) {
      const input = sourceInput(sources()[index], name);
      assert.ok(input, name);
      assert.equal("placeholder" in input.attributes, false, name);
    }
  }
  const captions = [];
  for (const line of sources()[1].children) {
    for (const node of line.children) if (node.tagName === "LABEL") captions.push(node.children[0].textContent);
  }
  assert.deepEqual(captions, ["Tên hiển thị", "Đường dẫn cổng serial", "Baud (trống: tự dò)"]);
  assert.deepEqual(captions, ["label", "path", "baud"].map((name) => t("config.field." + name)));
});

test("the line that a scan or a restart is done follows the language", async () => {
  const bridge = recordingBridge({ ais_links_scan: { links: [], serialPorts: [] }, ais_links_restart: { links: [], serialPorts: [] } });
  createLinksPanel(bridge.invoke);
  await byId("links-scan").dispatch("click");
  assert.equal(byId("links-message").textContent, "Đã quét xong.");
  setLanguage("en");
  translateDocument(document);
  assert.equal(byId("links-message").textContent, "Scan finished.");
});
