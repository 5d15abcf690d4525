// The vessel list under the pointer: its order does not follow the newest
// report, the column headers choose between distance and name, no row
// changes place while the pointer is on the rows, and a click opens the
// vessel of the row that was pressed, however the rows were redrawn before
// the release. The chosen vessel's card floats level with the row clicked
// and moves no row, the column never jumps to its top, the count says what
// the rows are, and the headers fit the narrow column.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, installDocument } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { liveListModel, normalizeLive, distanceNm, findVessel } from "../../dist/js/live.mjs";
import { TEXTS } from "../../dist/js/texts.mjs";
import { position } from "../../dist/js/format.mjs";

const byId = freshDocumentEachTest("vi");
const { createVesselsPanel } = await import("../../dist/js/vessels_panel.mjs");

const AT = "2025-03-01T00:10:00.000Z";
const OWN = { mmsi: 1, name: "Tàu A", lat: 12, lon: 109, sog: 0, cog: 0, heading: 0, positionAt: AT };

// A vessel `nm` nautical miles north of the own vessel.
const vessel = (mmsi, name, nm, positionAt = AT) =>
  ({ mmsi, name, lat: 12 + nm / 60, lon: 109, sog: 5, cog: 90, heading: null, positionAt });
const answer = (targets, own = OWN) => normalizeLive({ at: AT, own, targets });
const mmsis = (model) => model.rows.map((row) => row.target.mmsi);
const shownMmsis = () => byId("live-rows").children.map((tr) => Number(tr.title.slice(5)));
const shownNames = () => byId("live-rows").children.map((tr) => tr.children[0].textContent);

test("distances are great-circle nautical miles, none without both positions", () => {
  assert.ok(Math.abs(distanceNm({ lat: 12, lon: 109 }, { lat: 13, lon: 109 }) - 60.04) < 0.01);
  assert.equal(distanceNm({ lat: 12, lon: 109 }, { lat: 12, lon: 109 }), 0);
  assert.equal(distanceNm(null, { lat: 12, lon: 109 }), null);
  assert.equal(distanceNm({ lat: 12, lon: null }, { lat: 12, lon: 109 }), null);
});

test("the list's order comes from distance or name, never from the answer's order", () => {
  const fleet = [
    vessel(30, "THANH DAT 88", 4.0),
    vessel(20, "KH 97777 TS", 1.5),
    vessel(50, null, 0.5),
    vessel(10, "  an phu 2 ", 9.0),
    vessel(40, "KH 97777 TS", 1.5),
    vessel(60, "", 2.0),
  ];
  const cases = [
    // order, own vessel, expected MMSIs
    ["distance", OWN, [50, 20, 40, 60, 30, 10]],
    ["name", OWN, [10, 20, 40, 30, 50, 60]], // unnamed last, by MMSI; equal names by MMSI
    ["distance", null, [10, 20, 40, 30, 50, 60]], // no own position: by name
    ["distance", { ...OWN, lat: null }, [10, 20, 40, 30, 50, 60]],
  ];
  for (const [order, own, expected] of cases) {
    const forward = liveListModel(answer(fleet, own), order);
    const backward = liveListModel(answer(fleet.slice().reverse(), own), order);
    assert.deepEqual(mmsis(forward), expected, order + " " + JSON.stringify(own));
    assert.deepEqual(mmsis(backward), expected, order + " reversed");
  }
  const model = liveListModel(answer(fleet), "distance");
  assert.equal(model.rows[0].distance, distanceNm(OWN, fleet[2]));
  assert.equal(liveListModel(answer(fleet, null), "distance").rows[0].distance, null);
});

test("the list holds the first 300 of the order and says which ones they are", () => {
  const fleet = Array.from({ length: 301 }, (_, i) => vessel(1000 + i, "V" + String(i).padStart(3, "0"), 301 - i));
  const near = liveListModel(answer(fleet), "distance");
  assert.equal(near.rows.length, 300);
  assert.equal(near.rows[0].target.mmsi, 1300);
  assert.deepEqual([near.total, near.hidden, near.listed], [301, 1, "nearest"]);
  const named = liveListModel(answer(fleet), "name");
  assert.equal(named.rows[0].target.mmsi, 1000);
  assert.equal(named.listed, "byName");
  assert.equal(liveListModel(answer(fleet, null), "distance").listed, "byNameNoOwn");
  assert.equal(liveListModel(answer(fleet, null), "name").listed, "byName");

  const panel = createVesselsPanel({ onSelect() {} });
  panel.showLive(answer(fleet));
  const counted = "302 tàu: tàu mình và 301 tàu khác thấy trong 30 phút qua";
  assert.equal(byId("live-count").textContent, counted + " (liệt kê 300 tàu gần nhất)");
  byId("live-sort-name").dispatch("click");
  assert.equal(byId("live-count").textContent, counted + " (liệt kê 300 tàu đầu theo tên)");
});

// The header of the chosen order is marked, but without the own vessel's
// position the distance order is the name order: the count says what the
// rows are, whether they are all listed or only the first 300.
test("the count says whether the rows are the nearest first or by name, and why by name", () => {
  setLanguage("en");
  const many = Array.from({ length: 301 }, (_, i) => vessel(1000 + i, "V" + String(i).padStart(3, "0"), 301 - i));
  const few = many.slice(0, 3);
  const noFix = { ...OWN, lat: null, lon: null };
  const cases = [
    // fleet, own vessel, order, count line
    [few, OWN, "distance", "4 vessels: own vessel and 3 more seen in the last 30 minutes (nearest first)"],
    [few, OWN, "name", "4 vessels: own vessel and 3 more seen in the last 30 minutes (by name)"],
    [few, null, "distance", "3 vessels seen in the last 30 minutes (by name: no own position)"],
    [few, noFix, "distance", "4 vessels: own vessel and 3 more seen in the last 30 minutes (by name: no own position)"],
    [few, null, "name", "3 vessels seen in the last 30 minutes (by name)"],
    [many, OWN, "distance", "302 vessels: own vessel and 301 more seen in the last 30 minutes (nearest 300 listed)"],
    [many, null, "distance", "301 vessels seen in the last 30 minutes (first 300 by name listed: no own position)"],
    [many, null, "name", "301 vessels seen in the last 30 minutes (first 300 by name listed)"],
    // No rows, nothing to order.
    [[], OWN, "distance", "1 vessel: own vessel; no other vessel seen in the last 30 minutes"],
    [[], null, "distance", "0 vessels seen in the last 30 minutes"],
  ];
  for (const [fleet, own, order, line] of cases) {
    installDocument();
    const panel = createVesselsPanel({ onSelect() {} });
    if (order === "name") byId("live-sort-name").dispatch("click");
    panel.showLive(answer(fleet, own));
    assert.equal(byId("live-count").textContent, line, order + " " + JSON.stringify(own));
  }
  // Rows held under the pointer keep their order, and the count keeps
  // saying what that order is, until the pointer leaves.
  installDocument();
  const panel = createVesselsPanel({ onSelect() {} });
  panel.showLive(answer(few, null));
  byId("live-rows").dispatch("mouseenter");
  panel.showLive(answer(few));
  assert.match(byId("live-count").textContent, /\(by name: no own position\)$/);
  byId("live-rows").dispatch("mouseleave");
  assert.match(byId("live-count").textContent, /\(nearest first\)$/);
});

test("the headers choose the order; the rows keep it while reports come newest first", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const a = vessel(11, "BINH AN", 3);
  const b = vessel(22, "AN PHU", 5);
  const c = vessel(33, "CAT LAI", 1);
  panel.showLive(answer([a, b, c]));
  assert.deepEqual(shownMmsis(), [33, 11, 22]);
  assert.equal(byId("live-rows").children[0].children[1].textContent, "1.0");
  assert.equal(byId("live-sort-distance").className, "sorted");
  // The next answer lists them in another order (another one reported last).
  panel.showLive(answer([b, c, a]));
  assert.deepEqual(shownMmsis(), [33, 11, 22]);
  byId("live-sort-name").dispatch("click");
  assert.deepEqual(shownNames(), ["AN PHU", "BINH AN", "CAT LAI"]);
  assert.equal(byId("live-sort-name").className, "sorted");
  assert.equal(byId("live-sort-distance").className, "");
  assert.equal(byId("live-sort-name").attributes["aria-pressed"], "true");
  panel.showLive(answer([c, a, b]));
  assert.deepEqual(shownNames(), ["AN PHU", "BINH AN", "CAT LAI"]);
});

// A vessel turned by the current or the wind heads one way and goes
// another; the column is the course over ground, as its header says.
test("the course column shows the course over ground, never the heading in its place", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const cases = [
    // heading, course, shown
    [45, 90, "90"],
    [45, null, "–"],
    [null, 271.6, "272"],
    [null, null, "–"],
  ];
  const fleet = cases.map(([heading, cog], i) => ({ ...vessel(10 + i, "V" + i, i + 1), heading, cog }));
  panel.showLive(answer(fleet));
  const course = byId("live-rows").children.map((tr) => tr.children[3].textContent);
  assert.deepEqual(course, cases.map(([, , shown]) => shown));
  // Held rows rewrite their texts the same way.
  byId("live-rows").dispatch("mouseenter");
  panel.showLive(answer(fleet.map((target) => ({ ...target, heading: 180 }))));
  assert.deepEqual(byId("live-rows").children.map((tr) => tr.children[3].textContent), course);
});

test("while the pointer is on the rows none changes place; leaving brings the order up to date", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const rows = byId("live-rows");
  panel.showLive(answer([vessel(11, "A", 1), vessel(22, "B", 2), vessel(33, "C", 3)]));
  rows.dispatch("mouseenter");
  // 33 comes nearest, 22 leaves the picture, 44 appears.
  panel.showLive(answer([vessel(11, "A", 1.2), vessel(33, "C", 0.4), vessel(44, "D", 0.1)]));
  assert.deepEqual(shownMmsis(), [11, 22, 33]);
  assert.deepEqual(rows.children.map((tr) => tr.children[1].textContent), ["1.2", "2.0", "0.4"]);
  assert.deepEqual(rows.children.map((tr) => tr.className), ["", "gone", ""]);
  assert.equal(byId("live-count").textContent, "4 tàu: tàu mình và 3 tàu khác thấy trong 30 phút qua (xếp từ gần đến xa)");
  rows.dispatch("mouseleave");
  assert.deepEqual(shownMmsis(), [44, 33, 11]);
  assert.deepEqual(rows.children.map((tr) => tr.className), ["", "", ""]);
  // Back on the rows, a change of order by the headers is still obeyed.
  rows.dispatch("mouseenter");
  byId("live-sort-name").dispatch("click");
  assert.deepEqual(shownMmsis(), [11, 33, 44]);
});

test("a click opens the vessel of the pressed row, whatever the rows show at the release", async () => {
  const picked = [];
  const panel = createVesselsPanel({ onSelect: (mmsi) => picked.push(mmsi) });
  const rows = byId("live-rows");
  const kh = vessel(20, "KH 97777 TS", 2);
  const thanhDat = vessel(30, "THANH DAT 88", 3);
  panel.showLive(answer([kh, thanhDat]));
  const pressedRow = rows.children[0];
  assert.equal(pressedRow.children[0].textContent, "KH 97777 TS");
  // Redraws between press and release: the pointer leaves the rows and the
  // order is brought up to date, then a new answer puts another vessel first.
  rows.dispatch("mouseenter");
  await pressedRow.dispatch("mousedown");
  rows.dispatch("mouseleave");
  panel.showLive(answer([vessel(20, "KH 97777 TS", 6), thanhDat]));
  assert.equal(pressedRow.children[0].textContent, "THANH DAT 88");
  rows.dispatch("mouseenter");
  await rows.dispatch("mouseup");
  assert.deepEqual(picked, [20]);
  // A release after the press was used, or after a drag off the rows, opens nothing.
  await rows.dispatch("mouseup");
  await rows.children[1].dispatch("mousedown");
  await document.dispatch("mouseup");
  await rows.dispatch("mouseup");
  // Only the main button picks.
  await rows.children[1].dispatch("mousedown", { button: 2 });
  await rows.dispatch("mouseup", { button: 2 });
  assert.deepEqual(picked, [20]);
  await rows.children[1].dispatch("mousedown");
  await rows.dispatch("mouseup");
  assert.deepEqual(picked, [20, 20]);
});

// The vessels' column laid out as the window would: a panel 600 px high
// whose top is 128 px down the screen, holding the own vessel's box (a
// title and a line, or one line while there is no position), the count
// (wrapped at 70 characters a line of 20 px), the headers, rows of 24 px and
// the room at the end, scrolled by the column's scrollTop, which stays
// between 0 and the end. The card floats beside the column at its own top,
// its height from its facts; it takes no room in the column.
function layColumn() {
  const column = byId("panel-vessels");
  const card = byId("selected-vessel");
  const rows = byId("live-rows");
  const TOP = 128, VIEW = 600, HEADERS = 50, ROW = 24;
  const room = column.children[column.children.length - 1];
  const cardHeight = () => (card.hidden || !card.children[1] ? 0 : 52 + 20 * (card.children[1].children.length / 2));
  card.getBoundingClientRect = () => {
    const top = parseFloat(card.style.top) || 0;
    return card.hidden ? { left: 0, top: 0, width: 0, height: 0 } : { left: 600, top, width: 330, height: cardHeight() };
  };
  const ownBox = () => (byId("own-vessel").children.length > 1 ? 60 : 40);
  const count = () => 20 * Math.ceil(byId("live-count").textContent.length / 70);
  column.clientHeight = VIEW;
  column.getBoundingClientRect = () => ({ left: 1040, top: TOP, width: 440, height: VIEW });
  // A column whose content shrinks is scrolled back within its end.
  const within = (value) => {
    const content = ownBox() + count() + HEADERS + ROW * rows.children.length + (parseFloat(room.style.height) || 0);
    return Math.min(Math.max(0, value), Math.max(0, content - VIEW));
  };
  let scrollTop = 0;
  Object.defineProperty(column, "scrollTop", {
    get: () => (scrollTop = within(scrollTop)),
    set: (value) => {
      scrollTop = within(value);
    },
  });
  byId("own-vessel").getBoundingClientRect = () => ({ top: TOP - scrollTop });
  for (const tr of rows.children) {
    tr.getBoundingClientRect = () => ({ top: TOP + ownBox() + count() + HEADERS + ROW * rows.children.indexOf(tr) - scrollTop });
  }
  return { column, room, card, cardHeight, top: (element) => element.getBoundingClientRect().top, TOP, VIEW };
}

const cardOptions = { hours: 24, trackText: "", onHours() {}, onClose() {}, onCentre() {} };
const chosenRows = () => byId("live-rows").children.filter((tr) => tr.className.includes("chosen")).map((tr) => tr.mmsi);

test("a click deep in the list shows the card level with the row, and nothing in the column moves, then or when the pointer leaves", async () => {
  const fleet = Array.from({ length: 60 }, (_, i) => vessel(100 + i, "V" + String(i).padStart(2, "0"), i + 1));
  let current = answer(fleet);
  const picked = [];
  const panel = createVesselsPanel({
    onSelect: (mmsi) => {
      picked.push(mmsi);
      panel.showSelected(mmsi, findVessel(current, mmsi), cardOptions);
    },
  });
  panel.showLive(current);
  const rows = byId("live-rows");
  const { column, card, cardHeight, top, TOP, VIEW } = layColumn();
  column.scrollTop = 900; // well down the list
  rows.dispatch("mouseenter");
  const click = async (tr) => {
    await tr.dispatch("mouseenter");
    await tr.dispatch("mousedown");
    await rows.dispatch("mouseup");
  };
  const deep = rows.children[40];
  const before = top(deep);
  await click(deep);
  assert.deepEqual(picked, [deep.mmsi]);
  assert.equal(card.hidden, false);
  assert.equal(top(card), before, "the card's top is level with the clicked row");
  assert.equal(top(deep), before, "the clicked row stays under the pointer");
  assert.equal(column.scrollTop, 900);
  assert.deepEqual(chosenRows(), [deep.mmsi]);
  // Whatever happens to the card, the rows stay where they are; a redrawn
  // card stays where it was put.
  const cases = [
    ["another row, further down", () => click(rows.children[44])],
    ["its vessel no longer live: a shorter card", () => panel.showSelected(rows.children[44].mmsi, null, cardOptions)],
    ["the same card drawn again with the next answer", () => panel.showSelected(rows.children[44].mmsi, findVessel(current, rows.children[44].mmsi), cardOptions)],
    ["the card closed", () => panel.showSelected(null)],
  ];
  for (const [name, act] of cases) {
    const row = rows.children[44];
    const was = top(row);
    await act();
    assert.equal(top(row), was, name);
    assert.equal(column.scrollTop, 900, name);
    if (!card.hidden) assert.equal(top(card), was, name + ": the card beside the row");
  }
  assert.equal(card.hidden, true);
  assert.deepEqual(chosenRows(), [], "no row is marked once the card is closed");
  // A row near the column's end gets its card as low as keeps it whole.
  const low = rows.children.find((tr) => top(tr) > TOP + VIEW - 60);
  await click(low);
  assert.equal(top(card) + cardHeight(), TOP + VIEW - 12);
  // The pointer leaves: the order is brought up to date, the column stays.
  current = answer(fleet.map((target, i) => ({ ...target, lat: 12 + (60 - i) / 60 })));
  panel.showLive(current);
  rows.dispatch("mouseleave");
  assert.equal(column.scrollTop, 900, "the column does not jump to its top");
  assert.equal(shownMmsis()[0], fleet[59].mmsi, "the order was brought up to date");
  assert.deepEqual(chosenRows(), [picked.at(-1)], "the mark follows the chosen vessel's row");
  assert.equal(panel.cardBox().top, top(card));
});

test("a vessel chosen on the map or the own vessel's title gets its card where the eye is; the column is not scrolled", async () => {
  const fleet = Array.from({ length: 60 }, (_, i) => vessel(300 + i, "M" + i, i + 1));
  const current = answer(fleet);
  const panel = createVesselsPanel({ onSelect: (mmsi) => panel.showSelected(mmsi, findVessel(current, mmsi), cardOptions) });
  panel.showLive(current);
  const { column, card, top, TOP } = layColumn();
  column.scrollTop = 700;
  // From the map: beside the column's top, the list left where it was.
  panel.showSelected(fleet[50].mmsi, fleet[50], cardOptions);
  assert.equal(top(card), TOP + 12);
  assert.equal(column.scrollTop, 700);
  assert.deepEqual(chosenRows(), [fleet[50].mmsi]);
  // The own vessel's title, pressed: level with its box (which here starts
  // the column, so the card keeps the column's margin).
  column.scrollTop = 0;
  const own = byId("own-vessel");
  await own.children[0].dispatch("mousedown");
  assert.equal(top(card), Math.max(top(own), TOP + 12));
  assert.equal(column.scrollTop, 0);
  assert.deepEqual(chosenRows(), []);
  assert.equal(panel.cardBox().height > 0, true);
  // Answers while another tab is shown (the column has no size) leave the
  // card where it was for when the tab comes back.
  const placed = top(card);
  const shownBox = column.getBoundingClientRect;
  column.getBoundingClientRect = () => ({ left: 0, top: 0, width: 0, height: 0 });
  panel.showSelected(OWN.mmsi, OWN, cardOptions);
  column.getBoundingClientRect = shownBox;
  assert.equal(top(card), placed);
  panel.showSelected(null);
  assert.equal(panel.cardBox(), null);
});

test("the own vessel's line and the count taking more or fewer lines leave the row under the pointer in place", async () => {
  const fleet = Array.from({ length: 40 }, (_, i) => vessel(100 + i, "V" + String(i).padStart(2, "0"), i + 1));
  const panel = createVesselsPanel({ onSelect() {} });
  panel.showLive(answer(fleet, null));
  const rows = byId("live-rows");
  const { column, top } = layColumn();
  column.scrollTop = 300;
  rows.dispatch("mouseenter");
  const row = rows.children[20];
  await row.dispatch("mouseenter");
  const cases = [
    // The own vessel's position comes: its box and the count grow.
    ["a longer own vessel's box and count", answer(fleet)],
    // And goes again.
    ["a shorter own vessel's box and count", answer(fleet, null)],
    // New vessels while the rows hold: the count says which rows are listed.
    ["new vessels", answer([...fleet, vessel(99, "NEW", 0.1)], null)],
  ];
  for (const [name, next] of cases) {
    const was = top(row);
    panel.showLive(next);
    assert.equal(top(row), was, name);
  }
});

// The figures' headers break only where their text does (see app.css), so
// a header with its unit must put the unit on a line of its own: on one
// line "Tốc độ (hl/g)" or "ระยะห่าง (ไมล์ทะเล)" widens its column so far
// that the names are squeezed to a word a line.
test("in every language the figures' headers put their unit on a line under the word", () => {
  for (const [language, table] of Object.entries(TEXTS)) {
    for (const key of ["col.distance", "col.sog", "col.cog"]) {
      assert.match(table[key], /^[^\n]+\n[(（][^\n]+[)）]$/, language + " " + key);
    }
    for (const key of ["col.vessel", "col.seen"]) assert.doesNotMatch(table[key], /\n/, language + " " + key);
  }
});

test("a short list holds the row under the pointer too: the column grows room at its end until the pointer leaves", async () => {
  const fleet = Array.from({ length: 8 }, (_, i) => vessel(200 + i, "S" + i, i + 1));
  const panel = createVesselsPanel({ onSelect() {} });
  panel.showLive(answer(fleet, null));
  const rows = byId("live-rows");
  const { column, room, top } = layColumn();
  rows.dispatch("mouseenter");
  const row = rows.children[3];
  await row.dispatch("mouseenter");
  // The own vessel's position comes: its box and the count above a column
  // that is not full grow.
  const before = top(row);
  panel.showLive(answer(fleet));
  assert.equal(top(row), before, "a longer own vessel's box and count over a short list");
  assert.ok(parseFloat(room.style.height) > 0);
  // Once the pointer is off the list the column may close up again.
  rows.dispatch("mouseleave");
  assert.equal(room.style.height, "");
  assert.equal(column.scrollTop, 0);
});

// The card is drawn again at every answer; its facts keep their elements
// (new ones each time would be held until the next answer) and only their
// texts change: those of a vessel that left the answer go, and come back
// with it; a change of language words them anew.
test("the card's facts keep their elements from answer to answer and follow the vessel and the language", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const facts = () => byId("selected-vessel").children[1].children;
  const texts = () => facts().map((node) => node.textContent);
  const here = vessel(20, "KH 97777 TS", 1.5);
  panel.showLive(answer([here]));
  panel.showSelected(20, here, cardOptions);
  const seen = facts()[5];
  assert.equal(texts().length, 14);
  const moved = { ...here, lat: here.lat + 0.01 };
  panel.showLive(answer([moved]));
  panel.showSelected(20, moved, cardOptions);
  assert.equal(facts()[5], seen, "the same element");
  assert.equal(seen.textContent, position(moved.lat, moved.lon), "with the new position");
  panel.showSelected(20, null, cardOptions);
  assert.deepEqual(texts(), ["MMSI", "20", "Vị trí", TEXTS.vi["vessel.notLive"]], "left the answer: only what is known");
  panel.showSelected(20, moved, cardOptions);
  assert.equal(texts().length, 14, "back");
  setLanguage("en");
  panel.showSelected(20, moved, cardOptions);
  assert.deepEqual(texts().filter((_, i) => i % 2 === 0), ["MMSI", "AIS class", "Position", "SOG · COG", "Heading", "Status", "Position at"]);
});

test("Escape on the card closes it as its close button does; an input method's Escape does not", () => {
  const panel = createVesselsPanel({ onSelect() {} });
  const card = byId("selected-vessel");
  let closed = 0;
  const here = vessel(20, "KH 97777 TS", 1.5);
  panel.showLive(answer([here]));
  card.dispatch("keydown", { key: "Escape" });
  assert.equal(closed, 0, "no card, nothing to close");
  panel.showSelected(20, here, { ...cardOptions, onClose: () => { closed += 1; } });
  card.dispatch("keydown", { key: "Escape", keyCode: 229 });
  assert.equal(closed, 0);
  card.dispatch("keydown", { key: "Escape" });
  assert.equal(closed, 1);
});
