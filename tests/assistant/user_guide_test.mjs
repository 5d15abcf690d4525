// The page's user guide (dist/guide/user_guide.mjs), run in Node: both
// languages hold the same articles in the same order and groups, every
// article has the texts the program's reader requires, the guide is within
// the program's limits, and it is handed over with assistant_set_guide in
// the language asked for.
//
// Usage: node user_guide_test.mjs <path of dist/guide/user_guide.mjs>
import assert from "node:assert";
import { pathToFileURL } from "node:url";

const { articlesFor, languageOf, sendUserGuide, followUserGuide } = await import(pathToFileURL(process.argv[2]).href);

// Articles and groups.
const vi = articlesFor("vi");
const en = articlesFor("en-GB");
assert.ok(vi.length >= 10, "a real guide");
assert.deepStrictEqual(vi.map((a) => a.id), en.map((a) => a.id));
assert.strictEqual(new Set(vi.map((a) => a.id)).size, vi.length, "ids are unique");
const groupIndex = (articles) => articles.map((a) => [...new Set(articles.map((x) => x.group))].indexOf(a.group));
assert.deepStrictEqual(groupIndex(vi), groupIndex(en), "the same grouping in both languages");
let bytes = 0;
for (const article of [...vi, ...en]) {
  assert.deepStrictEqual(Object.keys(article), ["id", "group", "title", "summary", "body", "search"]);
  for (const [key, value] of Object.entries(article)) {
    assert.strictEqual(typeof value, "string", `${article.id}.${key}`);
    assert.ok(value.trim().length > 0, `${article.id}.${key} is empty`);
  }
  bytes += ["id", "title", "summary", "body", "search"].reduce((n, k) => n + Buffer.byteLength(article[k]), 0);
}
assert.ok(vi.length <= 1000 && bytes <= 8000000);
assert.ok(/[ăâđêôơư]/.test(vi.map((a) => a.title + a.body).join(" ")), "Vietnamese text");

// Languages: Vietnamese for "vi", English for the others.
for (const [code, expected] of [["vi", "vi"], ["VI-vn", "vi"], ["en", "en"], ["th", "en"], ["zh-TW", "en"], [undefined, "en"]]) {
  assert.strictEqual(languageOf(code), expected, String(code));
}

// The call.
const calls = [];
const stored = await sendUserGuide((command, args) => {
  calls.push([command, args]);
  return Promise.resolve(args.articles.length);
}, "vi");
assert.strictEqual(stored, vi.length);
assert.strictEqual(calls.length, 1);
assert.strictEqual(calls[0][0], "assistant_set_guide");
assert.deepStrictEqual(Object.keys(calls[0][1]), ["language", "articles"]);
assert.strictEqual(calls[0][1].language, "vi");
assert.deepStrictEqual(calls[0][1].articles, vi);
await assert.rejects(sendUserGuide(() => Promise.reject("Command assistant_set_guide not found"), "en"));

// The page's wiring: sent at start in the page's language, again on every
// change of language; a refusal is reported and the next change still sends.
{
  let language = "vi";
  const listeners = [];
  const sent = [];
  const errors = [];
  let refuse = true;
  const invoke = (command, args) => {
    sent.push([command, args.language, args.articles[0].title]);
    return refuse ? Promise.reject("Command assistant_set_guide not found") : Promise.resolve(args.articles.length);
  };
  await followUserGuide(invoke, () => language, (listener) => listeners.push(listener), (e) => errors.push(e));
  assert.deepStrictEqual(sent, [["assistant_set_guide", "vi", vi[0].title]]);
  assert.deepStrictEqual(errors, ["Command assistant_set_guide not found"]);
  assert.strictEqual(listeners.length, 1);
  refuse = false;
  language = "en";
  assert.strictEqual(await listeners[0]("en"), en.length);
  assert.deepStrictEqual(sent[1], ["assistant_set_guide", "en", en[0].title]);
  assert.strictEqual(errors.length, 1);
}

console.log("user guide: ok");
