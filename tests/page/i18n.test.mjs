// The page's languages: every table names the same texts, every text key
// that the page's code and HTML use exists, values are filled in, and the
// chosen language survives in storage.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { TEXTS } from "../../dist/js/texts.mjs";
import { t, tOr, loadLanguage, setLanguage, getLanguage, locale, LANGUAGES } from "../../dist/js/i18n.mjs";

const dist = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../dist");

function memoryStorage(initial = {}) {
  const data = { ...initial };
  return { getItem: (k) => (k in data ? data[k] : null), setItem: (k, v) => { data[k] = String(v); }, data };
}

// The {names} of a text, sorted, so that a translation may move them.
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test("every language names exactly the Vietnamese texts, with the same {names}, none empty", () => {
  assert.deepEqual(Object.keys(TEXTS).sort(), [...LANGUAGES].sort());
  const keys = Object.keys(TEXTS.vi);
  for (const [language, table] of Object.entries(TEXTS)) {
    const missing = keys.filter((key) => !Object.hasOwn(table, key));
    const extra = Object.keys(table).filter((key) => !Object.hasOwn(TEXTS.vi, key));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, language);
    for (const [key, text] of Object.entries(table)) {
      assert.ok(typeof text === "string" && text.trim(), language + " " + key + " is empty");
      assert.deepEqual(placeholders(text), placeholders(TEXTS.vi[key]), language + " " + key);
    }
  }
});

test("each language shows its own texts, dates in its own locale", () => {
  const cases = [
    ["en", "tab.spots", "Spots", "en-GB"],
    ["th", "tab.spots", "แหล่งประมง", "th-TH"],
    ["zh-CN", "tab.spots", "渔场", "zh-CN"],
    ["zh-TW", "tab.spots", "漁場", "zh-TW"],
  ];
  try {
    for (const [language, key, text, wantedLocale] of cases) {
      setLanguage(language);
      assert.equal(t(key), text, language);
      assert.equal(locale(), wantedLocale, language);
    }
    setLanguage("th");
    assert.equal(t("live.count", { n: 3, minutes: 30 }), "พบเรือ 3 ลำใน 30 นาทีที่ผ่านมา");
    assert.equal(tOr("nav.EngagedInFishing", "x"), "กำลังทำประมง");
  } finally {
    setLanguage("vi");
  }
});

test("every text key used by the page's code and HTML exists", () => {
  const used = new Set();
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
  for (const m of html.matchAll(/data-t(?:-placeholder|-title)?="([^"]+)"/g)) used.add(m[1]);
  for (const file of fs.readdirSync(path.join(dist, "js")).filter((name) => name.endsWith(".mjs"))) {
    const code = fs.readFileSync(path.join(dist, "js", file), "utf8");
    for (const m of code.matchAll(/\bt\("([^"]+)"\s*[,)]/g)) used.add(m[1]);
  }
  // Keys made from program values, as the panels make them.
  for (const h of [6, 24, 72, 168]) used.add("hours." + h);
  for (const s of ["starting", "listening", "connecting", "connected", "retrying", "error", "stopped"]) used.add("link.state." + s);
  for (const f of ["host", "port", "path", "baud", "label"]) used.add("config.field." + f);
  for (const r of ["user", "assistant", "error", "other"]) used.add("chats.role." + r);
  for (const k of ["usb", "bluetooth", "pci", "unknown"]) used.add("port.kind." + k);
  for (const k of ["udp", "tcp", "gpsd", "serial"]) used.add("config.kind." + k);
  for (const name of [
    "get_own_vessel_position", "list_nearby_vessels", "get_fishing_conditions", "get_zone_conditions", "list_fishing_zones",
    "get_fishing_closures", "app_guide", "save_fishing_spot", "update_fishing_spot", "delete_fishing_spot",
    "list_fishing_spots", "show_chart", "show_map", "show_on_map", "propose_map_view",
  ]) used.add("tool." + name);
  for (const k of ["plans.unavailable", "zones.tooMany"]) used.add(k);
  used.add("config.badPort");
  used.add("config.badBaud");
  const missing = [...used].filter((key) => !(key in TEXTS.vi));
  assert.deepEqual(missing, []);
  assert.ok(used.size > 100);
});

test("Vietnamese by default; the stored choice is taken, an unknown one is not", () => {
  assert.equal(loadLanguage(memoryStorage()), "vi");
  assert.equal(loadLanguage(memoryStorage({ "sondrel.language": "en" })), "en");
  assert.equal(loadLanguage(memoryStorage({ "sondrel.language": "fr" })), "vi");
  assert.equal(loadLanguage(null), "vi");
  const failing = { getItem() { throw new Error("denied"); } };
  assert.equal(loadLanguage(failing), "vi");
});

test("a language change is stored and heard; an unknown code changes nothing", () => {
  const storage = memoryStorage();
  loadLanguage(storage);
  setLanguage("en", storage);
  assert.equal(getLanguage(), "en");
  assert.equal(storage.data["sondrel.language"], "en");
  assert.equal(t("tab.spots"), "Spots");
  setLanguage("xx", storage);
  assert.equal(getLanguage(), "en");
  setLanguage("vi", storage);
  assert.equal(t("tab.spots"), "Ngư trường");
});

test("values are filled in, unknown names and keys stay visible", () => {
  setLanguage("vi");
  assert.equal(t("live.count", { n: 3, minutes: 30 }), "3 tàu thấy trong 30 phút qua");
  assert.equal(t("live.count", { n: 3 }), "3 tàu thấy trong {minutes} phút qua");
  assert.equal(t("no.such.key"), "no.such.key");
  assert.equal(tOr("nav.EngagedInFishing", "x"), "Đang đánh cá");
  assert.equal(tOr("nav.Reserved01", "Reserved01"), "Reserved01");
  // A value holding "{n}" is not filled in a second time.
  assert.equal(t("spot.saved", { name: "{name}" }), "Đã lưu ngư trường {name}.");
});

test("a count of one takes the singular in English; the languages without plurals keep one form", () => {
  setLanguage("en");
  const cases = [
    [{ n: 1 }, "1 point"], [{ n: 0 }, "0 points"], [{ n: 2 }, "2 points"], [{ n: 1.5 }, "1.5 points"],
    [{ n: "1" }, "1 point"], [{ n: "many" }, "many points"],
  ];
  for (const [params, text] of cases) assert.equal(t("zones.points", params), text, JSON.stringify(params));
  // Each count of a line agrees on its own.
  assert.equal(t("paste.result", { lines: 1, decoded: 2, samples: 1, ignored: 0 }),
    "1 line · 2 reports decoded · 1 track point · 0 lines ignored");
  assert.equal(t("links.summary", { receiving: 0, total: 1, rate: 1 }), "0 of 1 link receiving · 1 sentence/min");
  assert.equal(t("zones.points", {}), "{n} {n:point|points}", "a count not given stays visible");
  setLanguage("vi");
  assert.equal(t("zones.points", { n: 1 }), "1 điểm");
  assert.equal(t("zones.points", { n: 2 }), "2 điểm");
});

test("no English text says one of anything in the plural", () => {
  setLanguage("en");
  for (const [key, text] of Object.entries(TEXTS.en)) {
    const names = [...text.matchAll(/\{(\w+)/g)].map((m) => m[1]);
    if (!names.length) continue;
    const line = t(key, Object.fromEntries(names.map((name) => [name, 1])));
    assert.doesNotMatch(line, /\b1 (?:[a-z]+ )?(?:[a-z]{2,}[^s\W]s|minutes|days|points|lines)\b/, key + ": " + line);
  }
  setLanguage("vi");
});

// Latin words that stay as they are in every language: the names of the
// product, the service and the gpsd daemon, and the example host name;
// acronyms (AIS, NMEA) are written in capitals and pass anyway.
const NAMES_KEPT = new Set(["Halvoria", "Sondrel", "gpsd", "ais-box.local"]);

test("the Thai and Chinese tables leave no English word behind and space their words as their language does", () => {
  for (const language of ["th", "zh-CN", "zh-TW"]) {
    for (const [key, text] of Object.entries(TEXTS[language])) {
      const words = text.replace(/\{[^}]*\}/g, "").match(/[A-Za-z][A-Za-z.-]*/g) || [];
      const english = words.filter((word) => /[a-z]/.test(word) && !NAMES_KEPT.has(word));
      assert.deepEqual(english, [], language + " " + key + ": " + text);
      if (language === "th") {
        assert.doesNotMatch(text, /[\u0E00-\u0E7F]\.[\u0E00-\u0E7F]/, "an abbreviation's full stop runs into the next word: " + key);
      } else {
        assert.doesNotMatch(text, /\p{Script=Han}[,;:?!]|[,;:?!]\p{Script=Han}/u, "half-width punctuation in Chinese: " + key);
        assert.doesNotMatch(text, /\p{Script=Han}[A-Za-z0-9]|[A-Za-z0-9]\p{Script=Han}/u, "Latin letters or digits run into Chinese: " + key);
      }
    }
  }
});

test("no text doubles its punctuation, not even around a title that ends in its own question mark", () => {
  const title = "Gió đêm nay?";
  try {
    for (const language of LANGUAGES) {
      for (const [key, text] of Object.entries(TEXTS[language])) {
        // The NMEA example in the paste box is written as a receiver sends it.
        const words = text.replace(/!AIVDM\S*/g, "");
        assert.doesNotMatch(words, /[.。?？!！:：,，;；]\s*[.。?？!！:：,，;；]/, language + " " + key + ": " + text);
      }
      setLanguage(language);
      assert.doesNotMatch(t("chats.deleteQuestion", { title }), /[?？]\s*[?？]/, language);
    }
  } finally {
    setLanguage("vi");
  }
});
