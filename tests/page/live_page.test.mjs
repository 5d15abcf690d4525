// The live picture as the page's polls leave it, the answer being written
// into records kept from poll to poll (live_records.mjs) and the panels'
// elements kept and written again: what an answer no longer has goes from
// the map, the list and the header alike, and a mark of old figures goes
// as soon as they are fresh again, however the machine's clock was set.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { livePage } from "./live_page.mjs";
import { HOUR, iso, vessel } from "./vessel_stage.mjs";

freshDocumentEachTest("en");

const OWN = 574110001;
const A = 574000001;
const B = 574000002;

const report = (mmsi, [lat, lon], positionAt, extra = {}) => vessel(mmsi, { lat, lon, positionAt: iso(positionAt), ...extra });

test("an answer without the own vessel takes it off the map, out of its line, the list's distances and the header's count", async () => {
  const page = livePage();
  const own = [12, 109];
  const others = () => [report(A, [12.1, 109.1], page.wallMs()), report(B, [11.9, 108.9], page.wallMs())];
  const ownReport = (place) => report(OWN, place, page.wallMs(), { isOwn: true });
  await page.nextPoll(others(), ownReport(own));
  assert.ok(page.own());
  assert.match(page.chip()[0], /^3 vessels · /);

  // No fix in the program's window: the own vessel is answered as null.
  for (let k = 0; k < 3; k += 1) {
    await page.nextPoll(others());
    assert.equal(page.own(), null, "no own vessel's marker");
    assert.deepEqual(page.drawn().map((m) => m.fill), ["--target", "--target"]);
    assert.equal(page.click(...own), true, "a click where it was is the map's");
    assert.equal(page.card(), null);
    assert.equal(page.ownLine().text, "Own vessel: no position yet");
    assert.deepEqual(page.rows().map((cells) => cells[1]), ["–", "–"], "no distance from it");
    assert.match(page.count(), /^2 vessels seen /);
    assert.match(page.chip()[0], /^2 vessels · /);
  }

  const back = [12.05, 109.02];
  await page.nextPoll(others(), ownReport(back));
  assert.deepEqual([page.own().lat, page.own().lon], back, "a fix again: the own vessel where it now is");
  assert.match(page.ownLine().text, /^Own vessel: KH 574110001/);
  assert.match(page.chip()[0], /^3 vessels · /);
});

test("the own vessel's speed and course marked old while its fix is, on its line and its card, and plain again once it reports", async () => {
  const page = livePage();
  const place = [12, 109];
  let fixAt = page.wallMs();
  const poll = () => page.nextPoll([report(A, [12.1, 109.1], page.wallMs())], report(OWN, place, fixAt, { isOwn: true }));
  await poll();
  page.click(...place);
  assert.equal(page.card().name, "KH " + OWN);
  const marks = () => ({
    line: page.ownLine().stale,
    card: ["SOG · COG", "Heading"].map((term) => page.card().facts[term]),
  });
  const plain = { line: [], card: [["6.0 kn · 45°", ""], ["45°", ""]] };
  const old = (age) => ({ line: ["6.0 kn · 45° (old)", age], card: [["6.0 kn · 45° (old)", "stale"], ["45° (old)", "stale"]] });
  assert.deepEqual(marks(), plain);

  // The GPS goes quiet while the AIS goes on: after a minute the fix is old.
  for (let k = 0; k < 31; k += 1) await poll();
  assert.deepEqual(marks(), old("1 min ago"));
  fixAt = page.wallMs() + 2000;
  await poll();
  assert.deepEqual(marks(), plain, "the fix fresh again");
  await poll();
  assert.deepEqual(marks(), plain, "and at the next poll");
});

test("after the machine's clock is set back, a vessel that reports again is just heard, in its row and in the header, however long it was silent", async () => {
  // [how long the vessel is silent after the step, its age then]
  const cases = [[10, "10 s ago"], [180, "3 min ago"]];
  for (const [silence, silentAge] of cases) {
    const page = livePage();
    let reportAt = page.wallMs();
    const poll = () => page.nextPoll([report(A, [12.1, 109.1], reportAt)]);
    for (let k = 0; k < 30; k += 1) {
      reportAt = page.wallMs() + 2000;
      await poll();
    }
    page.stepClock(-HOUR);
    for (let k = 0; k < silence / 2; k += 1) await poll();
    const what = "silent for " + silence + " s";
    assert.equal(page.rows()[0][4], silentAge, what);
    if (silence > 60) assert.deepEqual(page.chip(), ["1 vessel · no new data · last report " + silentAge, "chip chip-warn"], what);

    for (let k = 0; k < 3; k += 1) {
      reportAt = page.wallMs() + 2000;
      await poll();
      assert.equal(page.rows()[0][4], "0 s ago", what + ", then reporting again");
      assert.match(page.chip()[0], /^1 vessel · updated /, what + ", then reporting again");
    }
  }
});
