// The page's markup as the tabs rely on it: every side panel is its own
// section beside the others. A panel left open swallows the ones after it,
// and their tabs then show an empty column.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const dist = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../dist");

test("every side panel is a section of its own, none inside another", () => {
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
  const open = [];
  const panels = [];
  for (const tag of html.matchAll(/<section\b[^>]*>|<\/section>/g)) {
    if (tag[0] === "</section>") {
      assert.ok(open.length, "a section closed that was never opened");
      open.pop();
      continue;
    }
    const panel = /data-panel="([^"]+)"/.exec(tag[0]);
    if (panel) {
      assert.deepEqual(open, [], "panel " + panel[1] + " opens inside " + open.join(", "));
      panels.push(panel[1]);
    }
    open.push(panel ? panel[1] : "section");
  }
  assert.deepEqual(open, [], "sections left open");
  const tabs = [...html.matchAll(/data-tab="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(panels.sort(), tabs.sort());
});
