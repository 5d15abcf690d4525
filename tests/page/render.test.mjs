// What the page draws from the program's answers: how a vessel's marker is
// turned and coloured, what a link's line says, how long the vessel list
// is, how positions and ages read, which rejection text is shown, and that
// a text from the program stays text.
import test from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { formattersMadeBy } from "./formatter_count.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { markerRotation, markerLook, arrowPoints, drawMarkers, drawingOrder, markerAt, sameDrawing } from "../../dist/js/vessel_marker.mjs";
import { linkModel, serialPortModel, linksSummary, normalizeStatus } from "../../dist/js/links_status.mjs";
import { normalizeLive, findVessel } from "../../dist/js/live.mjs";
import { position, age, vesselName, navStatusText, shipClassText, clock, dateTime } from "../../dist/js/format.mjs";
import { errorText, isMissingCommand, createBridge } from "../../dist/js/bridge.mjs";
import { spotSummary } from "../../dist/js/spots.mjs";

setLanguage("vi");

test("a marker points its bow to the heading, else the course while moving, else it is a dot", () => {
  const cases = [
    [{ heading: 90, cog: 180, sog: 5 }, 90],
    [{ heading: 0, cog: 180, sog: 5 }, 0],
    [{ heading: 511, cog: 180, sog: 5 }, 180],
    [{ heading: null, cog: 359.9, sog: 0.5 }, 359.9],
    [{ heading: null, cog: 180, sog: 0.4 }, null],
    [{ heading: null, cog: 360, sog: 8 }, null],
    [{ heading: null, cog: -1, sog: 8 }, null],
    [{ heading: null, cog: 45, sog: null }, null],
    [{}, null],
  ];
  for (const [target, rotation] of cases) assert.equal(markerRotation(target), rotation, JSON.stringify(target));
});

test("the own vessel is drawn larger in its own colour, the selected one outlined", () => {
  const target = { heading: 44.6, shipClass: "class_b" };
  assert.deepEqual(markerLook(target),
    { rotation: 45, shape: "arrow", size: 22, fill: "--target-b", stroke: "#1b1b1b", lineWidth: 1 });
  assert.deepEqual(markerLook(target, { own: true }),
    { rotation: 45, shape: "arrow", size: 30, fill: "--own", stroke: "#ffffff", lineWidth: 2 });
  assert.deepEqual(markerLook(target, { own: true, selected: true }),
    { rotation: 45, shape: "arrow", size: 30, fill: "--own", stroke: "#ffffff", lineWidth: 3 });
  assert.equal(markerLook({ heading: 10, shipClass: "class_a" }, { selected: true }).fill, "--target");
  assert.equal(markerLook({ sog: 0 }).shape, "dot");
  assert.equal(markerLook({ sog: 0 }).rotation, null);
});

// A 2D context that records what is drawn, with the style of each fill and
// stroke.
function recordingContext() {
  const calls = [];
  const ctx = { sets: 0, calls };
  for (const name of ["beginPath", "moveTo", "lineTo", "closePath", "arc"]) {
    ctx[name] = (...args) => calls.push([name, ...args.map((a) => Math.round(a * 1000) / 1000)]);
  }
  ctx.fill = () => calls.push(["fill", ctx.fillStyle]);
  ctx.stroke = () => calls.push(["stroke", ctx.strokeStyle, ctx.lineWidth, ctx.lineJoin, ctx.miterLimit]);
  return new Proxy(ctx, {
    set(target, name, value) {
      if (name === "fillStyle" || name === "strokeStyle" || name === "lineWidth") target.sets++;
      target[name] = value;
      return true;
    },
  });
}

test("markers are drawn as their pictures were: the arrow turned about its centre, the dot round", () => {
  const colours = { "--own": "#6fd3a0", "--target": "#f2c26b", "--target-b": "#8fc3f0" };
  // The corners of the old 22-pixel picture, from its centre.
  assert.deepEqual(arrowPoints(22), [[0, -10], [7, 9], [0, 4.8], [-7, 9]]);
  const ctx = recordingContext();
  drawMarkers(ctx, [
    { look: markerLook({ heading: 90 }), x: 100, y: 50 },
    { look: markerLook({ heading: 90 }), x: 200, y: 50 },
    { look: markerLook({}, { own: true, selected: true }), x: 10, y: 10 },
  ], colours);
  const calls = ctx.calls;
  // Turned a quarter to the east: the bow at the right of the centre.
  assert.deepEqual(calls.slice(0, 7), [
    ["beginPath"], ["moveTo", 110, 50], ["lineTo", 91, 57], ["lineTo", 95.2, 50], ["lineTo", 91, 43], ["closePath"],
    ["fill", "#f2c26b"],
  ]);
  assert.deepEqual(calls[7], ["stroke", "#1b1b1b", 1, "miter", 4]);
  assert.deepEqual(calls[9], ["moveTo", 210, 50]);
  assert.deepEqual(calls.slice(-4), [["beginPath"], ["arc", 10, 10, 8, 0, 6.283], ["fill", "#6fd3a0"], ["stroke", "#ffffff", 3, "miter", 4]]);
  assert.equal(ctx.sets, 6, "the second arrow sets no style again");
});

test("the southern markers lie over the northern, the own vessel over all, and a click finds the top one", () => {
  const items = [
    { mmsi: 1, x: 100, y: 300, size: 22, own: false },
    { mmsi: 2, x: 105, y: 200, size: 22, own: false },
    { mmsi: 3, x: 110, y: 250, size: 30, own: true },
    { mmsi: 4, x: 400, y: 200, size: 22, own: false },
  ];
  const drawn = drawingOrder(items);
  assert.deepEqual(drawn.map((m) => m.mmsi), [2, 4, 1, 3]);
  const cases = [
    [[100, 300], 1],
    [[105, 205], 2],
    [[108, 240], 3], // the own vessel's square lies over vessel 2's
    [[111, 311], 1], // the corner of the square
    [[112, 312], null],
    [[400, 189], 4],
    [[250, 250], null],
  ];
  for (const [[x, y], mmsi] of cases) assert.equal(markerAt(drawn, x, y)?.mmsi ?? null, mmsi, x + "," + y);
});

test("the same markers at the same pixels make the same picture; a move either way, a turn or a selection does not", () => {
  const picture = (changes = {}) => [
    { x: 10, y: 20, look: markerLook({ heading: 30 }) },
    { x: 40, y: 50, look: markerLook({ heading: 90 }, { own: true }), ...changes },
  ];
  assert.equal(sameDrawing(picture(), picture()), true);
  assert.equal(sameDrawing([], []), true);
  const changes = [
    ["east", { x: 41 }],
    ["west", { x: 39 }],
    ["north", { y: 49 }],
    ["south", { y: 51 }],
    ["turned", { look: markerLook({ heading: 91 }, { own: true }) }],
    ["selected", { look: markerLook({ heading: 90 }, { own: true, selected: true }) }],
    ["at anchor", { look: markerLook({}, { own: true }) }],
  ];
  for (const [name, change] of changes) assert.equal(sameDrawing(picture(), picture(change)), false, name);
  assert.equal(sameDrawing(picture(), picture().slice(0, 1)), false, "one vessel fewer");
});

test("a link's line: state in words, retry time only while retrying, the error text as answered", () => {
  const link = {
    id: "tcp:10.0.0.5:10110", kind: "tcp", origin: "manual", label: "", endpoint: "10.0.0.5:10110",
    state: "retrying", enabled: true, sentences: 5, badChecksum: 1, aisMessages: 4, gpsFixes: 0, ratePerMin: 0,
    lastMessageAt: null, connectedSince: null, lastError: "Connection refused (os error 111)", retryInSec: 7,
  };
  const m = linkModel(link);
  assert.equal(m.title, "tcp:10.0.0.5:10110");
  assert.equal(m.state, "chờ thử lại");
  assert.equal(m.stateClass, "state state-retrying");
  assert.equal(m.origin, "nhập tay");
  assert.deepEqual(m.notes, ["thử lại sau 7 giây"]);
  assert.equal(m.error, "Connection refused (os error 111)");
  const stopped = linkModel({ ...link, state: "stopped", enabled: false, label: "Cabin", origin: "auto", lastError: null });
  assert.deepEqual(stopped.notes, ["đã tắt"]);
  assert.equal(stopped.title, "Cabin");
  assert.equal(stopped.error, null);
  assert.equal(linkModel({ ...link, state: "sleeping" }).stateClass, "state state-unknown");
  assert.equal(linkModel({ ...link, state: "sleeping" }).state, "sleeping");
});

test("a serial port found without NMEA can be probed again through its link id", () => {
  const port = { path: "/dev/ttyACM0", kind: "usb", vid: 0x1546, pid: 0x1a7, product: "GNSS", manufacturer: "u-blox", inUse: false, notNmea: true };
  assert.deepEqual(serialPortModel(port), {
    path: "/dev/ttyACM0", detail: "USB · u-blox GNSS · 1546:01a7 · không thấy NMEA", retryId: "serial:/dev/ttyACM0",
  });
  assert.deepEqual(serialPortModel({ path: "/dev/ttyS0", kind: "unknown", vid: null, pid: null, inUse: true, notNmea: false }),
    { path: "/dev/ttyS0", detail: "không rõ loại · đang dùng", retryId: null });
});

test("a serial port's kind is named in the page's language; a kind the page does not know is shown as answered", () => {
  const cases = [
    ["vi", "unknown", "không rõ loại"], ["vi", "usb", "USB"], ["vi", "bluetooth", "Bluetooth"], ["vi", "pci", "PCI"],
    ["en", "unknown", "unknown kind"], ["th", "unknown", "ไม่ทราบชนิด"], ["zh-TW", "bluetooth", "藍牙"],
    ["vi", "virtual", "virtual"], ["vi", null, ""],
  ];
  try {
    for (const [language, kind, detail] of cases) {
      setLanguage(language);
      assert.equal(serialPortModel({ path: "/dev/x", kind }).detail, detail, language + " " + kind);
    }
  } finally {
    setLanguage("vi");
  }
});

test("the links summary counts the links that receive: up and heard in the last minute, not only listening", () => {
  const status = normalizeStatus({
    links: [
      { state: "connected", ratePerMin: 120 }, // a TCP feed that talks
      { state: "listening", ratePerMin: 106 }, // a UDP port that hears
      { state: "listening", ratePerMin: 0 }, // an open port nobody sends to
      { state: "connected", ratePerMin: 0 }, // a server that went quiet
      { state: "retrying", ratePerMin: 40 }, // heard, then lost
      { state: "error" },
    ],
    sentencesPerMin: 226,
  });
  assert.equal(linksSummary(status), "2/6 kết nối đang nhận · 226 câu/phút");
  const silent = normalizeStatus({ links: [{ state: "listening", ratePerMin: 0 }, { state: "listening", ratePerMin: 0 }] });
  assert.equal(linksSummary(silent), "0/2 kết nối đang nhận · 0 câu/phút");
  assert.deepEqual(normalizeStatus(null).links, []);
});

test("the live answer is read defensively and finds its vessels, the own one included", () => {
  const live = normalizeLive({ own: { mmsi: 9 }, targets: [{ mmsi: 5 }] });
  assert.equal(findVessel(live, 9).mmsi, 9);
  assert.equal(findVessel(live, 5).mmsi, 5);
  assert.equal(findVessel(live, 6), null);
  assert.deepEqual(normalizeLive({ at: 5, own: "x", targets: {} }), { at: null, own: null, targets: [] });
});

test("positions read in degrees and minutes, ages in words, names fall back to the MMSI", () => {
  assert.equal(position(12.2, 109.22), "12°12.000′N 109°13.200′E");
  assert.equal(position(-0.5, -0.25), "0°30.000′S 0°15.000′W");
  assert.equal(position(12.99999999, 1), "13°00.000′N 1°00.000′E");
  assert.equal(position(null, 1), "–");
  const now = Date.parse("2025-03-01T00:10:00.000Z");
  assert.equal(age("2025-03-01T00:09:58.000Z", now), "2 giây trước");
  assert.equal(age("2025-03-01T00:05:00.000Z", now), "5 phút trước");
  assert.equal(age("2025-02-28T21:10:00.000Z", now), "3 giờ trước");
  assert.equal(age("not a time", now), "not a time");
  assert.equal(vesselName({ mmsi: 574110001, name: "  " }), "MMSI 574110001");
  assert.equal(vesselName({ mmsi: 1, name: " Tàu bạn " }), "Tàu bạn");
  assert.equal(navStatusText("Moored"), "Đã buộc cầu");
  assert.equal(navStatusText("Reserved02"), "Reserved02");
  assert.equal(shipClassText("class_a"), "Loại A");
  assert.equal(spotSummary({ depthM: 42.5, rating: 4, species: ["mực"] }), "sâu 42.5 m · ★★★★ · mực");
});

test("a long list of times is written with one formatter per form and language, not one per time", async () => {
  const times = Array.from({ length: 800 }, (_, i) => new Date(Date.UTC(2025, 2, 1, 4, 0, i)).toISOString());
  try {
    for (const code of ["th", "en", "vi"]) {
      setLanguage(code);
      const written = [];
      const made = await formattersMadeBy(() => {
        for (const at of times) written.push(clock(at), dateTime(at));
      });
      assert.ok(made <= 2, code + ": " + made + " formatters for " + times.length + " times");
      // The same texts as the engine's own formatting in the language's locale.
      const locale = { th: "th-TH", en: "en-GB", vi: "vi-VN" }[code];
      const first = new Date(times[0]);
      assert.equal(written[0], first.toLocaleTimeString(locale, { hour12: false }));
      assert.equal(written[1], first.toLocaleString(locale, {
        hour12: false, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit",
      }));
    }
  } finally {
    setLanguage("vi");
  }
  assert.equal(clock("not a time"), "not a time");
  assert.equal(dateTime(null), "–");
});

test("a rejection is shown as the program's text; a missing command is recognised", async () => {
  assert.equal(errorText("Không có ngư trường #7"), "Không có ngư trường #7");
  assert.equal(errorText({ message: "boom" }), "boom");
  assert.equal(errorText({ code: 1 }), '{"code":1}');
  assert.equal(isMissingCommand("Command spots_list not found"), true);
  assert.equal(isMissingCommand("Command spots_list not allowed by ACL"), false);
  assert.equal(isMissingCommand("state not managed for field `state` on command `spots_list`"), false);
  await assert.rejects(createBridge({}).invoke("ais_live"), (e) => e === "the connection to the application is missing");
  const seen = [];
  const bridge = createBridge({ sondrel: { invoke: (c, a) => (seen.push([c, a]), Promise.resolve(1)) } });
  assert.equal(await bridge.invoke("spots_list"), 1);
  assert.deepEqual(seen, [["spots_list", {}]]);
});

test("vessel names from the program are shown as text, never as markup", async () => {
  const document = installDocument();
  const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
  const panel = createVesselsPanel({ onSelect() {} });
  const hostile = "<img src=x onerror=alert(1)>";
  panel.showLive(normalizeLive({
    at: "2025-03-01T00:00:00.000Z",
    own: { mmsi: 1, name: hostile, lat: 1, lon: 2, positionAt: "2025-03-01T00:00:00.000Z" },
    targets: [{ mmsi: 2, name: hostile, lat: 1, lon: 2, sog: 3, cog: 4, heading: null, positionAt: "2025-03-01T00:00:00.000Z" }],
  }));
  const rows = document.getElementById("live-rows");
  assert.equal(rows.children.length, 1);
  assert.equal(rows.children[0].children[0].textContent, hostile);
  assert.match(document.getElementById("own-vessel").textContent, /Tàu mình: <img/);
  assert.equal(document.getElementById("live-content").hidden, false);
  panel.showUnavailable("Command ais_live not found");
  assert.equal(document.getElementById("live-content").hidden, true);
  assert.equal(document.getElementById("live-unavailable").querySelector(".reason").textContent, "Command ais_live not found");
});

test("the vessel rows stay from answer to answer and only their texts change", async () => {
  const document = installDocument();
  const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
  const picked = [];
  const panel = createVesselsPanel({ onSelect: (mmsi) => picked.push(mmsi) });
  const target = (mmsi, sog) => ({ mmsi, name: null, lat: 1, lon: 2, sog, cog: 4, heading: null, positionAt: "2025-03-01T00:00:00.000Z" });
  const answer = (targets) => normalizeLive({ at: "2025-03-01T00:00:01.000Z", own: null, targets });
  panel.showLive(answer([target(11, 3), target(22, 4), target(33, 5)]));
  const rows = document.getElementById("live-rows");
  const [first, second] = rows.children;
  panel.showLive(answer([target(22, 6.5), target(11, 3)]));
  assert.equal(rows.children.length, 2);
  assert.equal(rows.children[0], first);
  assert.equal(rows.children[1], second);
  assert.equal(second.title, "MMSI 22");
  assert.deepEqual(second.children.map((cell) => cell.textContent), ["MMSI 22", "–", "6.5", "4", "1 giây trước"]);
  await second.dispatch("mousedown");
  await rows.dispatch("mouseup");
  assert.deepEqual(picked, [22]);
});

test("the own vessel's box keeps its elements from answer to answer and is picked by a press", async () => {
  const document = installDocument();
  const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");
  const picked = [];
  const panel = createVesselsPanel({ onSelect: (mmsi) => picked.push(mmsi) });
  const own = (mmsi, at) => ({ mmsi, name: "Tàu A", lat: 12, lon: 109, sog: 0.3, cog: 45, heading: 45, positionAt: at });
  const answer = (vessel) => normalizeLive({ at: "2025-03-01T00:00:05.000Z", own: vessel, targets: [] });
  const box = document.getElementById("own-vessel");
  panel.showLive(answer(null));
  assert.equal(box.textContent, "Tàu mình: chưa có vị trí");
  panel.showLive(answer(own(1, "2025-03-01T00:00:04.000Z")));
  const [title, line] = box.children;
  assert.match(line.textContent, /1 giây trước$/);
  panel.showLive(answer(own(2, "2025-03-01T00:00:02.000Z")));
  assert.deepEqual(box.children, [title, line]);
  assert.match(line.textContent, /3 giây trước$/);
  await title.dispatch("mousedown");
  assert.deepEqual(picked, [2]);
  panel.showLive(answer(null));
  assert.equal(box.textContent, "Tàu mình: chưa có vị trí");
});

test("a list that is not available shows the program's reason; any answer but an array is empty", async () => {
  const document = installDocument();
  const { loadList } = await import("../../dist/js/unavailable.mjs");
  const note = document.getElementById("spots-unavailable");
  const rejecting = () => Promise.reject("Command spots_list not found");
  assert.equal(await loadList(rejecting, "spots_list", {}, "spots-unavailable"), null);
  assert.equal(note.hidden, false);
  assert.equal(note.querySelector(".reason").textContent, "Command spots_list not found");
  assert.deepEqual(await loadList(() => Promise.resolve({ not: "a list" }), "spots_list", {}, "spots-unavailable"), []);
  assert.equal(note.hidden, true);
  const spots = [{ id: 1 }];
  assert.equal(await loadList(() => Promise.resolve(spots), "spots_list", {}, "spots-unavailable"), spots);
});

test("the links panel: each link's line, its error text, the overview, and the same elements from poll to poll", async () => {
  const document = installDocument();
  const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");
  const status = (sentencesPerMin) => ({
    autoConnect: true, scanning: false, lastScanAt: null, sentencesPerMin, targetsLive: 2,
    links: [
      { id: "udp:10110", kind: "udp", origin: "auto", label: "UDP 10110", endpoint: "0.0.0.0:10110", state: "listening", enabled: true,
        sentences: 40, badChecksum: 0, aisMessages: 38, gpsFixes: 0, ratePerMin: 14, lastMessageAt: null, lastError: null, retryInSec: null },
      { id: "tcp:ais.local:2000", kind: "tcp", origin: "manual", label: "", endpoint: "ais.local:2000", state: "error", enabled: true,
        sentences: 0, badChecksum: 0, aisMessages: 0, gpsFixes: 0, ratePerMin: 0, lastMessageAt: null,
        lastError: "<b>Không phân giải được ais.local</b>", retryInSec: null },
    ],
    serialPorts: [],
  });
  let answer = Promise.resolve(status(14));
  const heard = [];
  const panel = createLinksPanel(() => answer, { onStatus: (shown) => heard.push(shown) });
  await panel.poll();
  const overview = document.getElementById("links-overview");
  const terms = () => [...overview.children].map((node) => node.textContent);
  assert.deepEqual(terms(), ["Tự động kết nối", "bật", "Đang dò", "không", "Lần dò gần nhất", "chưa lần nào", "Câu mỗi phút", "14", "Bản ghi tàu trong 10 phút (cả tàu mình)", "2"]);
  const list = document.getElementById("link-list");
  assert.equal(list.children.length, 2);
  assert.match(list.children[0].textContent, /UDP 10110đang nghe.*14 câu\/phút/);
  assert.match(list.children[1].textContent, /<b>Không phân giải được ais.local<\/b>$/);
  assert.equal(document.getElementById("links-summary").textContent, "1/2 kết nối đang nhận · 14 câu/phút");
  const first = list.children[0];
  const rate = overview.children[7];
  answer = Promise.resolve(status(20));
  await panel.poll();
  assert.equal(list.children[0], first);
  assert.equal(overview.children[7], rate, "the overview's elements stay");
  assert.equal(rate.textContent, "20");
  assert.equal(overview.children.length, 10);
  // The status is one object, written again: a link that leaves the answer
  // leaves it and the list, and a link's time reads as it came.
  const fewer = status(20);
  fewer.links = [{ ...fewer.links[1], lastMessageAt: "2025-03-01T10:00:00.000Z" }];
  answer = Promise.resolve(fewer);
  await panel.poll();
  assert.equal(heard.at(-1), heard[0], "the same status object");
  assert.deepEqual(heard[0].links.map((link) => [link.id, link.lastMessageAt]), [["tcp:ais.local:2000", "2025-03-01T10:00:00.000Z"]]);
  assert.equal(list.children.length, 1);
  assert.match(list.children[0].textContent, /ais\.local:2000/);
  answer = Promise.reject("Command ais_links_status not found");
  await panel.poll();
  assert.equal(document.getElementById("links-content").hidden, true);
  assert.equal(document.getElementById("links-unavailable").querySelector(".reason").textContent, "Command ais_links_status not found");
});

test("the links panel says there are no links from the first such answer, with one note written only when its words change, gone while a link stands", async () => {
  const document = installDocument();
  const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");
  const link = { id: "udp:10110", kind: "udp", origin: "auto", label: "UDP 10110", endpoint: "0.0.0.0:10110", state: "listening",
    enabled: true, sentences: 0, badChecksum: 0, aisMessages: 0, gpsFixes: 0, ratePerMin: 0, lastMessageAt: null, lastError: null, retryInSec: null };
  const status = (links) => ({ autoConnect: true, scanning: false, lastScanAt: null, sentencesPerMin: 0, targetsLive: 0, links, serialPorts: [] });
  let answer = status([]);
  const panel = createLinksPanel(async () => structuredClone(answer));
  const list = document.getElementById("link-list");
  const shown = () => list.children.map((node) => node.textContent);
  // Every text written into the note from here on.
  const writes = [];
  const watch = (note) => {
    const text = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(note), "textContent");
    Object.defineProperty(note, "textContent", {
      get: () => text.get.call(note),
      set: (value) => {
        writes.push(value);
        text.set.call(note, value);
      },
    });
    return note;
  };
  try {
    await panel.poll();
    assert.deepEqual(shown(), ["Chưa có kết nối nào."], "said at the first answer");
    const note = watch(list.children[0]);
    await panel.poll();
    await panel.poll();
    assert.equal(list.children[0], note);
    assert.deepEqual(writes, [], "an unchanged note is not written again");

    answer = status([link]);
    await panel.poll();
    assert.equal(list.children.length, 1);
    assert.match(shown()[0], /^UDP 10110/, "a link takes the note's place");

    answer = status([]);
    for (let i = 0; i < 3; i++) {
      await panel.poll();
      assert.equal(list.children.length, 1);
      assert.equal(list.children[0], note, "the same note after the last link went, poll " + i);
    }
    assert.deepEqual(writes, []);

    setLanguage("en");
    panel.rerender();
    await panel.poll();
    assert.equal(list.children[0], note);
    assert.deepEqual(writes, ["No links yet."], "written again in the new language, once");
  } finally {
    setLanguage("vi");
  }
});
