// The vessels on the map as the page's polls leave them, the map's items,
// drawings and looks being kept from poll to poll and written again (see
// map_view.mjs): each vessel is drawn, found by a click and by the pointer
// where its last report puts it, in the look of that report and of the
// choice, and nowhere once it has left the answer; the canvas laid anew is
// drawn anew; the own vessel lies over all, and its tooltip says when the
// speed it gives is that of a fix more than a minute old.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { livePage } from "./live_page.mjs";
import { iso, vessel } from "./vessel_stage.mjs";

freshDocumentEachTest("en");

const OWN = 574110001;
const A = 574000001;
const B = 574000002;
const C = 574000003;

// The map is centred on 12 N 109 E at zoom 9: 512 pixels a degree, a
// vessel's marker 22 pixels across.

// A report of `mmsi` at a place, made now on the machine's clock.
const report = (page, mmsi, [lat, lon], extra = {}) => vessel(mmsi, { lat, lon, positionAt: iso(page.wallMs()), ...extra });
const ownReport = (page, place, extra = {}) => report(page, OWN, place, { isOwn: true, ...extra });

test("a vessel's marker follows its reports from poll to poll, as its card does: drawn, clicked and pointed at where it now is", async () => {
  const page = livePage();
  const start = [12.1, 109.1];
  let a = start;
  let own = [12, 109];
  await page.nextPoll([report(page, A, a)], ownReport(page, own));
  for (let k = 1; k <= 4; k += 1) {
    a = [start[0], start[1] + 0.02 * k]; // ten pixels east a poll
    own = [12 + 0.01 * k, 109];
    await page.nextPoll([report(page, A, a)], ownReport(page, own));
    assert.equal(page.drawnAt(...a).length, 1, "poll " + k + ": drawn where it is");
    assert.deepEqual([page.own().lat, page.own().lon], own, "poll " + k + ": the own vessel's marker");
  }
  assert.deepEqual(page.drawnAt(...start), [], "not where it was first seen");
  assert.equal(page.drawn().length, 1);
  assert.equal(page.hover(...start), null);
  assert.equal(page.click(...start), true, "a click where it was is the map's");
  assert.equal(page.card(), null);

  assert.match(page.hover(...a), /^KH 574000001 · 6\.0 kn/);
  assert.equal(page.click(...a), false);
  assert.equal(page.card().name, "KH 574000001");
  assert.equal(page.card().facts.Position[0], "12°06.000′N 109°10.800′E", "the card says where the marker is");
});

test("a vessel gone from the answer is gone from the map, poll after poll: neither drawn nor found by a click or the pointer", async () => {
  const page = livePage();
  const places = { [A]: [12.1, 109.1], [B]: [12.2, 108.9], [C]: [11.9, 109.2] };
  const own = [12, 109];
  await page.nextPoll([A, B, C].map((mmsi) => report(page, mmsi, places[mmsi])), ownReport(page, own));
  assert.equal(page.drawn().length, 3);
  // The map's lists are written over in place, its drawings two in turn:
  // one left longer than what is drawn would show from the second poll on.
  for (let k = 1; k <= 4; k += 1) {
    await page.nextPoll([report(page, A, places[A])], ownReport(page, own));
    assert.equal(page.drawn().length, 1, "poll " + k + ": only the vessel still answered");
    assert.equal(page.drawnAt(...places[A]).length, 1);
    for (const gone of [B, C]) {
      assert.equal(page.hover(...places[gone]), null, "poll " + k + ": no tooltip for " + gone);
      assert.equal(page.click(...places[gone]), true, "poll " + k + ": a click where " + gone + " was is the map's");
    }
    assert.equal(page.card(), null, "no vessel chosen");
    assert.equal(page.stage.map.getContainer().dataset.vessels, "2", "the map counts the own vessel and one other");
  }
});

test("a marker's look is written again at every poll: the arrow turns with the heading, or the course under way, and the chosen vessel is ringed", async () => {
  const page = livePage();
  const own = [12, 109];
  const a = [12.1, 109.1]; // at anchor, swinging: it turns where it lies
  let b = [11.9, 108.9]; // under way with no heading: its course stands in
  // [A's heading, B's course, the own vessel's heading]
  const turns = [[10, 30, 0], [100, 75, 0], [250, 200, 90], [251, 201, 180]];
  for (const [heading, course, ownHeading] of turns) {
    b = [b[0] + 0.01, b[1]];
    await page.nextPoll([report(page, A, a, { heading, sog: 0.1 }), report(page, B, b, { heading: 511, cog: course, sog: 6 })],
      ownReport(page, own, { heading: ownHeading, sog: 0 }));
    assert.deepEqual(page.drawnAt(...a).map((m) => m.bearing), [heading], "A swinging to " + heading);
    assert.deepEqual(page.drawnAt(...b).map((m) => m.bearing), [course], "B turning to " + course);
    assert.deepEqual(page.own().drawn.map((m) => m.bearing), [ownHeading], "the own vessel to " + ownHeading);
  }

  const ringed = () => ({
    A: page.drawnAt(...a)[0].ringed, B: page.drawnAt(...b)[0].ringed, own: page.own().drawn[0].ringed,
  });
  assert.deepEqual(ringed(), { A: false, B: false, own: false });
  // [what is clicked, where, which markers are ringed after]
  const choices = [
    ["A", a, { A: true, B: false, own: false }],
    ["B", b, { A: false, B: true, own: false }],
    ["the own vessel", own, { A: false, B: false, own: true }],
  ];
  for (const [what, place, marks] of choices) {
    assert.equal(page.click(...place), false);
    assert.deepEqual(ringed(), marks, what + " chosen");
    await page.nextPoll([report(page, A, a, { heading: 251, sog: 0.1 }), report(page, B, b, { heading: 511, cog: 201, sog: 6 })],
      ownReport(page, own, { heading: 180, sog: 0 }));
    assert.deepEqual(ringed(), marks, what + " chosen, a poll later");
  }
  page.closeCard();
  assert.equal(page.card(), null);
  assert.deepEqual(ringed(), { A: false, B: false, own: false }, "the card closed");
});

test("the vessels' canvas laid anew is drawn anew, though no vessel moved: a drag past its margin, a larger or a smaller window", async () => {
  const page = livePage();
  const places = [[12.1, 109.1], [11.95, 108.9], [12.05, 108.95]];
  const still = () => places.map((place, i) => report(page, A + i, place));
  await page.nextPoll(still());
  const canvas = page.stage.map.panes.vessels.children[0];
  const laid = () => [canvas._leaflet_pos.x, canvas._leaflet_pos.y, canvas.style.width, canvas.style.height].join(" ");
  // [what, what the skipper does]
  const cases = [
    ["a drag past the margin", () => page.stage.pan(120, 0)],
    ["a drag back", () => page.stage.pan(-120, 0)],
    ["a larger window", () => page.stage.resize(1000, 700)],
    ["a smaller window", () => page.stage.resize(700, 500)],
  ];
  const assertDrawn = (what) => {
    for (const place of places) assert.equal(page.drawnAt(...place).length, 1, what + ": " + place);
    assert.equal(page.drawn().length, places.length, what);
  };
  for (const [what, act] of cases) {
    const before = laid();
    act();
    assert.notEqual(laid(), before, what + ": the canvas is laid anew");
    assertDrawn(what);
    await page.nextPoll(still());
    assertDrawn(what + ", a poll later");
  }
});

test("a vessel keeps its class's colour whichever vessel pointing the same way came first, at anchor too", async () => {
  const page = livePage();
  // [mmsi, class, heading, place, the colour's name]: in the answer's order.
  const vessels = [
    [A, "class_a", 77, [12.1, 109.1], "--target"],
    [B, "class_b", 77, [12.1, 109.3], "--target-b"],
    [C, "class_b", 131, [11.9, 109.1], "--target-b"],
    [C + 1, "class_a", 131, [11.9, 109.3], "--target"],
    [C + 2, "class_b", null, [12.2, 108.8], "--target-b"],
    [C + 3, "class_a", null, [12.2, 108.6], "--target"],
  ];
  await page.nextPoll(vessels.map(([mmsi, shipClass, heading, place]) =>
    report(page, mmsi, place, { shipClass, heading: heading ?? 511, sog: heading === null ? 0 : 6 })));
  for (const [mmsi, shipClass, heading, place, fill] of vessels) {
    assert.deepEqual(page.drawnAt(...place).map((m) => [m.bearing, m.fill]), [[heading, fill]], mmsi + ", " + shipClass);
  }
});

test("the own vessel lies over every other vessel wherever it is among them: on a canvas of its own, and a click where it covers another finds it", async () => {
  const own = [12, 109];
  const under = [own[0] - 0.016, own[1]]; // eight pixels south: its marker lies under the own vessel's
  // [where the other vessels are, their places]
  const cases = [
    ["the own vessel the northernmost", [under, [11.8, 109.2], [11.7, 108.8]]],
    ["the own vessel among them", [under, [12.3, 109.2], [11.7, 108.8]]],
    ["the own vessel the southernmost but for the one under it", [under, [12.3, 109.2], [12.2, 108.8]]],
  ];
  for (const [what, places] of cases) {
    const page = livePage();
    await page.nextPoll(places.map((place, i) => report(page, A + i, place)), ownReport(page, own));
    assert.deepEqual([page.own().lat, page.own().lon], own, what + ": the own vessel's marker");
    assert.equal(page.own().drawn.length, 1, what);
    assert.deepEqual(page.drawn().map((m) => m.fill), ["--target", "--target", "--target"], what + ": the others alone on theirs");
    assert.equal(page.click(...own), false);
    assert.equal(page.card().name, "KH " + OWN, what + ": the click finds the own vessel");
  }
});

test("the own vessel's tooltip marks its speed as old once its last fix is more than a minute older than the answer, and as current again with a new fix", async () => {
  const page = livePage();
  const own = [12, 109];
  const a = [12.1, 109.1];
  const fix = ownReport(page, own, { sog: 6 });
  await page.nextPoll([report(page, A, a)], fix);
  assert.equal(page.hover(...own), "KH " + OWN + " · 6.0 kn");
  // The instruments keep hearing the other vessel; the own fix stays the last one heard.
  for (let k = 0; k < 29; k += 1) await page.nextPoll([report(page, A, a)], fix);
  assert.equal(page.hover(...own), "KH " + OWN + " · 6.0 kn", "a minute old: still current");
  await page.nextPoll([report(page, A, a)], fix);
  assert.equal(page.hover(...own), "KH " + OWN + " · 6.0 kn (old)", "more than a minute old");
  assert.equal(page.hover(...a), "KH " + A + " · 6.0 kn", "another vessel's report is its own, never marked");
  await page.nextPoll([report(page, A, a)], ownReport(page, own, { sog: 4.5 }));
  assert.equal(page.hover(...own), "KH " + OWN + " · 4.5 kn", "a new fix");
});
