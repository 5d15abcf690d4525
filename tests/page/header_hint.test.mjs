// The header's hint that a double-click maximizes the window, as the page's
// markup gives it: the browser shows the title of the nearest element that
// has one (an empty title names nothing and stops the search), so the hint
// must reach the header's empty stretch and none of its items, in every
// language and after a change of language.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { FakeElement, installDocument } from "./fake_dom.mjs";
import { LANGUAGES, setLanguage, t, translateDocument } from "../../dist/js/i18n.mjs";

const dist = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../dist");

// An element whose title is its attribute, as in the browser: absent until
// set, and then told apart from an empty one.
class MarkupElement extends FakeElement {
  constructor(tag) {
    super(tag);
    delete this.attributes.title;
    this.parent = null;
  }
  get title() {
    return this.attributes.title ?? "";
  }
  set title(value) {
    this.attributes.title = String(value);
  }
  get name() {
    return [this.tagName.toLowerCase(), this.attributes.id && "#" + this.attributes.id, this.className && "." + this.className]
      .filter(Boolean).join("");
  }
}

// The header's elements as index.html writes them (its texts left out).
function headerOfPage() {
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
  const markup = /<header id="app-header"[\s\S]*?<\/header>/.exec(html);
  assert.ok(markup, "index.html has the app header");
  const root = new MarkupElement("root");
  const open = [root];
  for (const [, closing, tag, attributes] of markup[0].matchAll(/<(\/?)([a-z0-9]+)([^>]*)>/g)) {
    if (closing) {
      assert.equal(open.pop().tagName, tag.toUpperCase(), "the header's markup closes what it opened");
      continue;
    }
    const node = new MarkupElement(tag);
    for (const [, name, value = ""] of attributes.matchAll(/([a-z-]+)(?:="([^"]*)")?/g)) {
      if (name.startsWith("data-")) node.dataset[name.slice(5).replace(/-([a-z])/g, (_, c) => c.toUpperCase())] = value;
      else if (name === "class") node.className = value;
      else node.setAttribute(name, value);
    }
    node.parent = open.at(-1);
    open.at(-1).appendChild(node);
    open.push(node);
  }
  return root.children[0];
}

// The tooltip the browser shows over `node`.
function tooltipOver(node) {
  for (let at = node; at; at = at.parent) if ("title" in at.attributes) return at.title;
  return "";
}

function everyElement(node) {
  return [node, ...node.children.flatMap(everyElement)];
}

test("the maximize hint shows over the header's empty stretch only, in every language and after each change", () => {
  installDocument();
  const header = headerOfPage();
  const empty = (node) => node === header || node.className === "spacer";
  const items = everyElement(header).filter((node) => !empty(node));
  assert.ok(["h1#app-name", "span#live-chip.chip", "span#account-chip.chip", "select#language"]
    .every((name) => items.some((node) => node.name === name)), "the header's items are all there");
  try {
    for (const language of ["vi", ...LANGUAGES, "vi"]) {
      setLanguage(language);
      translateDocument(header.parent);
      const hint = t("header.maximize");
      assert.notEqual(hint, "header.maximize");
      for (const node of everyElement(header).filter(empty)) assert.equal(tooltipOver(node), hint, language + " " + node.name);
      for (const node of items) {
        const own = "title" in node.attributes ? node.title : "";
        assert.equal(tooltipOver(node), own, language + ": " + node.name + " shows its own tooltip or none");
      }
    }
  } finally {
    setLanguage("vi");
  }
});
