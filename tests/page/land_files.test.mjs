// The land files the page carries are the ones the build tool makes from
// the vendored Natural Earth land: nothing in dist/land was made by hand or
// left behind by an older tool, and every level reads back whole.
import test from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { allLevels } from "../../tools/land/make_land.mjs";
import { FIRST_LEVEL, LAST_LEVEL, readLandIndex, readPiece } from "../../dist/js/land_tiles.mjs";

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
