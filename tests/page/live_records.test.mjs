// What the page holds of the live picture between two answers: one record
// per vessel, written again at each answer, never the answer itself (a
// held answer reaches the script engine's old generation, and the web
// process grew by a copy of the coast every poll); and the markers' looks,
// shared by the vessels that look alike, in a bounded set.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { normalizeLive } from "../../dist/js/live.mjs";
import { createLiveRecords } from "../../dist/js/live_records.mjs";
import { createLivePicture } from "../../dist/js/live_picture.mjs";
import { keptLookCount, markerLook } from "../../dist/js/vessel_marker.mjs";
import { answer, iso, vessel, vesselStage } from "./vessel_stage.mjs";

freshDocumentEachTest("vi");

const OWN = { mmsi: 574110001, isOwn: true, lat: 12.2, lon: 109.2, positionAt: "2025-03-01T04:05:06.000Z" };
const target = (mmsi, values) => ({ mmsi, name: null, lat: 12.5, lon: 109.5, sog: 5, positionAt: "2025-03-01T04:05:00.000Z", ...values });

test("each answer is written into the records kept from the last one: the same objects, the answer's values and order, a key or a vessel the answer no longer has gone", () => {
  const keep = createLiveRecords();
  const first = keep(normalizeLive({ at: "a", own: OWN, targets: [target(1, { name: "Hai" }), target(2)] }));
  const [one, two] = first.targets;
  const own = first.own;

  const fresh = normalizeLive({
    at: "b",
    own: { ...OWN, lat: 12.3 },
    targets: [target(2, { sog: 7 }), target(3), { mmsi: 1, lat: 12.6, lon: 109.6 }],
  });
  const second = keep(fresh);
  assert.equal(second, first, "the same picture object");
  assert.equal(second.own, own, "the own vessel's record");
  assert.equal(second.targets[0], two);
  assert.equal(second.targets[2], one);
  assert.deepEqual(second, fresh, "the answer's values, in its order");
  assert.equal("name" in one, false, "a key the answer no longer has");
  for (const record of [second.own, ...second.targets]) {
    assert.ok(record !== fresh.own && !fresh.targets.includes(record), "no object of the answer is held");
  }

  keep(normalizeLive({ at: "c", own: null, targets: [target(3)] }));
  const back = keep(normalizeLive({ at: "d", own: OWN, targets: [target(1)] }));
  assert.notEqual(back.targets[0], one, "a vessel that left the answer left the records");
  assert.notEqual(back.own, own);
  assert.deepEqual(back, normalizeLive({ at: "d", own: OWN, targets: [target(1)] }));
});

test("a report's time reads back as it came, whether the record holds it as a number (an exact ISO text) or as the text itself", () => {
  const keep = createLiveRecords();
  const times = ["2025-03-01T04:05:06.789Z", "2025-03-01T04:05:06Z", "2025-03-01T11:05:06.789+07:00", "yesterday", null, "2025-03-01T04:05:07.000Z"];
  for (const positionAt of times) {
    const kept = keep(normalizeLive({ at: "a", own: null, targets: [target(1, { positionAt })] }));
    assert.equal(kept.targets[0].positionAt, positionAt);
    assert.deepEqual({ ...kept.targets[0] }, target(1, { positionAt }));
  }
});

test("the list and the map are given the kept records at every answer, not the answer's objects, in one picture", () => {
  const s = vesselStage();
  const picture = createLivePicture(s.invoke, { mapView: s.mapView, vessels: s.vessels, showPanel: s.showPanel, clocks: s.clocks });
  const given = [];
  const heard = [];
  for (let k = 0; k < 3; k += 1) {
    s.pass(2000);
    // Every vessel reports anew, before the answer's time as it should.
    const reported = { positionAt: iso(s.wallMs() - 1000) };
    const fresh = normalizeLive(answer([vessel(574000001, reported), vessel(574000002, reported)],
      vessel(OWN.mmsi, { isOwn: true, ...reported }), s.wallMs()));
    given.push(fresh);
    picture.show(fresh);
    heard.push(s.seen.lists.at(-1).heard);
  }
  const lists = s.seen.lists.slice(-3);
  for (const [i, list] of lists.entries()) {
    assert.equal(list, lists[0], "one picture");
    assert.equal(heard[i], heard[0], "what was heard ahead of the clock: nothing, every time the same");
    assert.equal(list.targets, lists[0].targets, "one list of vessels");
    assert.equal(list.own, lists[0].own);
    assert.ok(!list.targets.some((record) => given[i].targets.includes(record)), "the answer's vessels are not held");
  }
  assert.equal(s.calls("showVessels").at(-1)[0], lists.at(-1), "the map gets what the list gets");
});

test("vessels that look alike share one look, and the looks kept stay few however many vessels, angles and answers come", () => {
  assert.equal(markerLook({ heading: 90, shipClass: "class_a" }), markerLook({ heading: 90.3, cog: 10, sog: 4 }));
  assert.notEqual(markerLook({ heading: 90 }), markerLook({ heading: 90 }, { selected: true }));
  assert.ok(Object.isFrozen(markerLook({ heading: 90 })), "a shared look cannot be changed by one vessel");
  for (let answers = 0; answers < 2; answers += 1) {
    for (let tenth = 0; tenth < 3600; tenth += 1) {
      for (const shipClass of ["class_a", "class_b", "unknown"]) {
        for (const [own, selected] of [[false, false], [false, true], [true, false], [true, true]]) {
          markerLook({ heading: tenth / 10, shipClass }, { own, selected });
          markerLook({ cog: tenth / 10, sog: 3, shipClass }, { own, selected });
        }
      }
    }
    markerLook({ sog: 0 });
  }
  // 362 angles (none, 0 to 360 rounded) × (own: 1 fill; others: 2 fills) × selected or not.
  assert.ok(keptLookCount() <= 362 * 3 * 2, "looks kept: " + keptLookCount());
});
