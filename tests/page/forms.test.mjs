// The arguments the page's forms send: the links configuration, a fishing
// spot, the own MMSI, the history windows and the chat search. Each case
// shows the exact JSON that reaches the program, or the text shown when
// the form cannot be sent.
import test from "node:test";
import assert from "node:assert/strict";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { configToForm, formToSetConfigArgs, emptySourceRow } from "../../dist/js/links_config.mjs";
import { spotSaveCall, spotToForm, spotFormAt, parseDecimal, emptySpotForm } from "../../dist/js/spots.mjs";
import { ownMmsiArgs } from "../../dist/js/own_mmsi.mjs";
import { listVesselsArgs, loadTracksArgs } from "../../dist/js/history.mjs";
import { chatListArgs, debounce, CHAT_SEARCH_DELAY_MS } from "../../dist/js/chats.mjs";
import { fakeClock } from "./fake_dom.mjs";

setLanguage("vi");

const storedConfig = {
  autoConnect: true, autoUdp: true, udpPorts: [10110, 2000], autoSerial: false, serialBauds: [38400, 4800],
  autoNetwork: true, tcpPorts: [10110], extraHosts: ["192.168.1.50"],
  sources: [
    { id: "tcp:192.168.1.20:10110", kind: "tcp", enabled: true, host: "192.168.1.20", port: 10110, path: null, baud: null, label: "Cabin" },
    { id: "serial:/dev/ttyUSB0", kind: "serial", enabled: false, host: null, port: null, path: "/dev/ttyUSB0", baud: null, label: null },
  ],
};

test("a configuration read and saved unchanged goes back whole, keys in the program's order", () => {
  const { args } = formToSetConfigArgs(configToForm(storedConfig));
  assert.equal(JSON.stringify(args), JSON.stringify({ config: storedConfig }));
});

test("list fields read blanks, commas and semicolons; a bad entry is named", () => {
  const form = configToForm(storedConfig);
  const cases = [
    { udpPorts: " 10110,2000 ; 4001 ", expect: { udpPorts: [10110, 2000, 4001] } },
    { udpPorts: "", expect: { udpPorts: [] } },
    { tcpPorts: "10110, 70000", error: "Cổng không hợp lệ: 70000" },
    { tcpPorts: "1.5", error: "Cổng không hợp lệ: 1.5" },
    { udpPorts: "-1", error: "Cổng không hợp lệ: -1" },
    { serialBauds: "4800 abc", error: "Tốc độ baud không hợp lệ: abc" },
    { extraHosts: " a.local,  10.0.0.9\n", expect: { extraHosts: ["a.local", "10.0.0.9"] } },
  ];
  for (const { expect, error, ...change } of cases) {
    const built = formToSetConfigArgs({ ...form, ...change });
    if (error) assert.deepEqual(built, { error }, JSON.stringify(change));
    else for (const [key, value] of Object.entries(expect)) assert.deepEqual(built.args.config[key], value);
  }
});

test("a source sends only the fields of its kind; empty ones are null, the label trimmed", () => {
  const rows = [
    { ...emptySourceRow("udp"), port: "2000", host: "left over", path: "/dev/x", label: "  " },
    { ...emptySourceRow("gpsd") },
    { ...emptySourceRow("serial"), path: " /dev/ttyS0 ", baud: "4800", port: "9" },
    { ...emptySourceRow("tcp"), host: "ais.local", port: "abc" },
  ];
  const form = { ...configToForm({}), sources: rows.slice(0, 3) };
  const { args } = formToSetConfigArgs(form);
  assert.deepEqual(args.config.sources, [
    { id: "", kind: "udp", enabled: true, host: null, port: 2000, path: null, baud: null, label: null },
    { id: "", kind: "gpsd", enabled: true, host: null, port: null, path: null, baud: null, label: null },
    { id: "", kind: "serial", enabled: true, host: null, port: null, path: "/dev/ttyS0", baud: 4800, label: null },
  ]);
  assert.deepEqual(formToSetConfigArgs({ ...form, sources: [rows[3]] }), { error: "Cổng không hợp lệ: abc" });
});

test("the defaults of a missing configuration show every switch on", () => {
  const form = configToForm(null);
  assert.equal(form.autoConnect && form.autoUdp && form.autoSerial && form.autoNetwork, true);
  assert.deepEqual(form.sources, []);
});

test("a new spot leaves out what is empty and takes a decimal comma", () => {
  const form = { ...emptySpotForm(), name: "Rạn đá", lat: "12,5", lon: " 109.25 ", species: "cá ngừ, , cá thu;mực" };
  assert.deepEqual(spotSaveCall(form), {
    command: "spots_create",
    args: { input: { name: "Rạn đá", lat: 12.5, lon: 109.25, species: ["cá ngừ", "cá thu", "mực"], source: "manual" } },
  });
  const full = { ...form, note: "sáng sớm", depthM: "42,5", rating: "4" };
  assert.deepEqual(spotSaveCall(full).args.input, {
    name: "Rạn đá", lat: 12.5, lon: 109.25, note: "sáng sớm", species: ["cá ngừ", "cá thu", "mực"], depthM: 42.5, rating: 4, source: "manual",
  });
});

test("a spot at the own vessel's position is marked so", () => {
  const form = { ...spotFormAt(12.123456789, 109.5, "own_vessel"), name: "Tại tàu" };
  assert.deepEqual([form.lat, form.lon], ["12°07.407′N", "109°30.000′E"]);
  assert.deepEqual(spotSaveCall(form).args.input, { name: "Tại tàu", lat: 12.123456789, lon: 109.5, source: "own_vessel" });
});

test("a change sends an emptied note and species list, so that they are cleared", () => {
  const spot = { id: 7, name: "Bãi cạn", lat: 12.78, lon: 109.5, note: "cũ", species: ["mực"], depthM: 30, rating: 3, source: "ai" };
  const form = { ...spotToForm(spot), note: "", species: "", depthM: "", rating: "" };
  assert.deepEqual(spotSaveCall(form), {
    command: "spots_update",
    args: { id: 7, input: { name: "Bãi cạn", lat: 12.78, lon: 109.5, note: "", species: [] } },
  });
});

test("a field that is not a number or off the globe is named, nothing is sent; the program checks the rest", () => {
  const base = { ...emptySpotForm(), name: "x", lat: "12", lon: "109" };
  assert.deepEqual(spotSaveCall({ ...base, lat: "12°30x" }), { error: "Vĩ độ: không đọc được “12°30x”. Viết như 12°35.238′N hoặc 12.5873." });
  assert.deepEqual(spotSaveCall({ ...base, lon: "" }), { error: "Kinh độ phải là một số." });
  assert.deepEqual(spotSaveCall({ ...base, depthM: "sâu" }), { error: "Độ sâu (m) phải là một số." });
  // Blank names are the program's to refuse, with its texts; a position off the globe is refused here.
  assert.deepEqual(spotSaveCall({ ...base, name: " " }).args.input, { name: " ", lat: 12, lon: 109, source: "manual" });
  assert.deepEqual(spotSaveCall({ ...base, lat: "91" }), { error: "Vĩ độ: phải nằm trong khoảng từ 90°S đến 90°N." });
  for (const [text, value] of [["-0,5", -0.5], [".5", 0.5], ["1e3", null], ["", null], ["12.", 12]]) {
    assert.equal(parseDecimal(text), value, text);
  }
});

test("the own MMSI: digits are sent as a number, an empty field clears it", () => {
  const cases = [
    ["574110001", { args: { mmsi: 574110001 } }],
    [" 574110001 ", { args: { mmsi: 574110001 } }],
    ["", { args: { mmsi: null } }],
    ["4294967295", { args: { mmsi: 4294967295 } }],
    ["4294967296", { error: "MMSI không hợp lệ: 4294967296" }],
    ["57411000a", { error: "MMSI không hợp lệ: 57411000a" }],
    ["-1", { error: "MMSI không hợp lệ: -1" }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(ownMmsiArgs(text), expected, text);
});

test("history windows are UTC RFC 3339 times ending now", () => {
  const now = Date.UTC(2025, 2, 1, 8, 5, 9, 120);
  assert.deepEqual(listVesselsArgs(6, now), { from: "2025-03-01T02:05:09.120Z", to: "2025-03-01T08:05:09.120Z" });
  assert.deepEqual(loadTracksArgs([574110001], 24, now), {
    mmsi: [574110001], from: "2025-02-28T08:05:09.120Z", to: "2025-03-01T08:05:09.120Z",
  });
});

test("the chat search sends a trimmed query, none when blank, 220 ms after the last key", async () => {
  assert.deepEqual(chatListArgs("  cá ngừ "), { query: "cá ngừ" });
  assert.deepEqual(chatListArgs("   "), {});
  const clock = fakeClock();
  const searched = [];
  const search = debounce((q) => searched.push([clock.now, q]), CHAT_SEARCH_DELAY_MS, clock);
  search("c");
  await clock.advance(100);
  search("cá");
  await clock.advance(219);
  assert.deepEqual(searched, []);
  await clock.advance(1);
  assert.deepEqual(searched, [[320, "cá"]]);
});
