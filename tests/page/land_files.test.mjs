// The land files the page carries are the ones the build tool makes from
// the vendored Natural Earth land: nothing in dist/land was made by hand or
// left behind by an older tool, every level reads back whole, and each has
// land and sea where the world has them.
import test from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { allLevels } from "../../tools/land/make_land.mjs";
import { FIRST_LEVEL, LAST_LEVEL, readLandIndex, readPiece } from "../../dist/js/land_tiles.mjs";
import { landAt } from "./land_probe.mjs";

const folder = new URL("../../dist/land/", import.meta.url);

test("dist/land holds exactly what tools/land/make_land.mjs makes", () => {
  const made = allLevels();
  assert.deepEqual(readdirSync(folder).sort(), made.map(({ level }) => "land-" + level + ".bin").sort());
  for (const { level, bytes } of made) {
    const committed = readFileSync(new URL("land-" + level + ".bin", folder));
    assert.ok(Buffer.from(bytes).equals(committed), "land-" + level + ".bin differs: run node tools/land/make_land.mjs");
  }
});

test("every piece of every level reads back, inside the world", () => {
  for (let level = FIRST_LEVEL; level <= LAST_LEVEL; level++) {
    const bytes = readFileSync(new URL("land-" + level + ".bin", folder));
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
    const { level: stored, index } = readLandIndex(buffer);
    assert.equal(stored, level);
    let points = 0;
    for (const [key, range] of index) {
      const piece = readPiece(buffer, level, key, range);
      for (const ring of piece.rings) {
        points += ring.length / 2;
        for (const v of ring) assert.ok(v >= 0 && v <= 1, "inside the world");
      }
    }
    assert.ok(points > 10000, "level " + level + " has " + points + " points");
  }
});

test("every level has land and sea where the world has them, with no band across the map", () => {
  // Places on the latitudes where the land crosses the antimeridian
  // (Chukotka at 65° and 69°, Wrangel Island at 71°, Fiji at -16.5°) and
  // round the south pole, on both sides of the map and far from it.
  const places = [
    ["Siberia", 67, 100, true], ["Norwegian Sea", 67, 3, false], ["Nunavut", 67.5, -100, true],
    ["Barents Sea", 71.2, 40, false], ["Wrangel Island at 179.5° E", 71.2, 179.5, true],
    ["Wrangel Island at 179.5° W", 71.2, -179.5, true], ["Chukotka's east end", 66, -172.5, true],
    ["Bering Strait", 66, -169, false], ["South Atlantic", -16.5, -20, false], ["South Pacific", -16.4, -150, false],
    ["Antarctica", -84.8, 40, true], ["Antarctica's far south", -85, -100, true], ["Sumatra", 0, 101, true],
  ];
  for (let level = FIRST_LEVEL; level <= LAST_LEVEL; level++) {
    const bytes = readFileSync(new URL("land-" + level + ".bin", folder));
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
    const { index } = readLandIndex(buffer);
    for (const [name, lat, lon, land] of places) {
      assert.equal(landAt(buffer, level, index, lat, lon), land, "level " + level + ": " + name);
    }
  }
});
