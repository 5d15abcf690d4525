// Positions are written one way (degrees and decimal minutes) and read back
// in that way or as decimal degrees, with the hemisphere as a letter or a
// sign. A field that cannot be read, or a position off the globe, says why
// in the page's language and sends nothing; a position left as the form
// wrote it is sent exactly as it was, not as its rounded text, and one
// typed is sent as the number written, without rounding noise.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest, recordingBridge } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";
import { parseCoordinate, oneWorldLongitude } from "../../dist/js/coordinates.mjs";
import { position } from "../../dist/js/format.mjs";
import { spotFormAt, spotToForm, spotSaveCall } from "../../dist/js/spots.mjs";

const byId = freshDocumentEachTest("vi");
const { createSpotsPanel } = await import("../../dist/js/spots_panel.mjs");

const close = (actual, wanted, what) => assert.ok(Math.abs(actual - wanted) < 1e-9, what + ": " + actual + " ≠ " + wanted);

test("both ways of writing a coordinate are read, with the hemisphere's letter or sign", () => {
  const cases = [
    ["12°35.238′N", "lat", 12.5873],
    ["12°35.238'N", "lat", 12.5873],
    ["12° 35,238′ N", "lat", 12.5873],
    ["N 12 35.238", "lat", 12.5873],
    ["12°35.238′S", "lat", -12.5873],
    ["s12°35.238", "lat", -12.5873],
    ["12°35′14.28″N", "lat", 12.5873],
    ["12.5873", "lat", 12.5873],
    ["12,5873", "lat", 12.5873],
    ["-12.5873", "lat", -12.5873],
    ["+12.5873", "lat", 12.5873],
    ["12.5873°N", "lat", 12.5873],
    ["109°13.680′E", "lon", 109.228],
    ["109°13.680′W", "lon", -109.228],
    ["0°00.000′N", "lat", 0],
    ["12°", "lat", 12],
  ];
  for (const [text, axis, value] of cases) {
    const read = parseCoordinate(text, axis);
    assert.equal(read.problem, undefined, text);
    close(read.value, value, text);
  }
});

test("what cannot be a coordinate is refused with its reason", () => {
  const cases = [
    ["", "lat", "invalid"],
    ["abc", "lat", "invalid"],
    ["12°30x", "lat", "invalid"],
    ["12.5°30′N", "lat", "invalid"],
    ["-12°30′S", "lat", "invalid"],
    ["N12°30′N", "lat", "invalid"],
    ["12°30′15″10", "lat", "invalid"],
    ["12.5.3", "lat", "invalid"],
    ["1e3", "lat", "invalid"],
    ["12°30′E", "lat", "letter"],
    ["109°13′N", "lon", "letter"],
    ["12°60′N", "lat", "minutes"],
    ["12°30′60″N", "lat", "minutes"],
  ];
  for (const [text, axis, problem] of cases) assert.equal(parseCoordinate(text, axis).problem, problem, text);
});

test("the form writes a position as the popup and the cards do, and reads its own text back", () => {
  for (const [lat, lon] of [[12.5873, 109.228], [-0.5, -179.99999], [89.99999, 0], [12.123456789, 109.5]]) {
    const form = spotFormAt(lat, lon, "manual");
    assert.equal(form.lat + " " + form.lon, position(lat, lon), "the same text as elsewhere");
    // Typed again by hand, the text comes back within its rounding (a thousandth of a minute).
    const typed = spotSaveCall({ ...form, name: "x", latValue: null, lonValue: null }).args.input;
    assert.ok(Math.abs(typed.lat - lat) <= 0.0005 / 60 + 1e-12, "lat " + lat);
    assert.ok(Math.abs(typed.lon - lon) <= 0.0005 / 60 + 1e-12, "lon " + lon);
  }
});

test("an edited spot whose position is left alone keeps its exact numbers", () => {
  const spot = { id: 7, name: "Bãi cạn", lat: 12.58730123, lon: 109.22812345, note: "", species: [], source: "manual" };
  const form = spotToForm(spot);
  assert.deepEqual([form.lat, form.lon], ["12°35.238′N", "109°13.687′E"]);
  const untouched = spotSaveCall(form).args.input;
  assert.deepEqual([untouched.lat, untouched.lon], [12.58730123, 109.22812345]);
  // A changed field is read from what was typed.
  const moved = spotSaveCall({ ...form, lat: "12.6" }).args.input;
  assert.deepEqual([moved.lat, moved.lon], [12.6, 109.22812345]);
});

test("a field that cannot be read says why in the page's language, and the form keeps what was typed", async () => {
  const bridge = recordingBridge({ spots_list: [], spots_create: { id: 1, name: "Rạn" } });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: async () => true });
  panel.newAt(12.5873, 109.228);
  const form = byId("spot-form");
  assert.equal(form.elements.lat.value, "12°35.238′N");
  assert.equal(form.elements.lon.value, "109°13.680′E");
  form.elements.name.value = "Rạn";
  form.elements.lat.value = "12°35.238′E";
  await form.dispatch("submit");
  const message = byId("spots-message");
  assert.equal(message.textContent, "Vĩ độ: dùng N/S sau số, không dùng E.");
  assert.equal(form.hidden, false);
  assert.equal(form.elements.lat.value, "12°35.238′E", "nothing typed is lost");
  assert.deepEqual(bridge.calls, []);
  setLanguage("en");
  panel.rerender();
  // The message is made again in the new language.
  const { translateDocument } = await import("../../dist/js/i18n.mjs");
  translateDocument(globalThis.document);
  assert.equal(message.textContent, "Latitude: write N/S after the number, not E.");

  form.elements.lat.value = "12 35.5 N";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls[0], ["spots_create", { input: { name: "Rạn", lat: 12 + 35.5 / 60, lon: 109.228, source: "manual" } }]);
});

test("a number is sent as written: degrees, minutes and seconds add up without rounding noise", () => {
  const cases = [
    ["23.54", 23.54],
    ["23°32.4′E", 23.54],
    ["23 32 24", 23.54],
    ["23°32′24″E", 23.54],
    ["12°35′14.28″E", 12.5873],
    ["106°42.6′E", 106.71],
    ["W 0 0 0.36", -0.0001],
    ["179 59 59.9", 6479999 / 36000], // the double nearest to it, which the plain sum misses
  ];
  for (const [text, value] of cases) assert.equal(parseCoordinate(text, "lon").value, value, text);
  // A click on the world itself is taken as the map gives it.
  for (const lon of [23.54, 106.7, 12.5873, -170.3, 180, -180]) assert.equal(oneWorldLongitude(lon), lon, String(lon));
  // The form sends what was typed: 23.54, not 23.540000000000003.
  const form = { ...spotFormAt(12.5, oneWorldLongitude(23.54), "manual"), name: "x", lat: "12 30 0" };
  assert.deepEqual(spotSaveCall(form).args.input, { name: "x", lat: 12.5, lon: 23.54, source: "manual" });
});

test("a position off the globe is refused in the page's language, the bounds themselves are not", () => {
  const base = { ...spotFormAt(12, 109, "manual"), name: "x" };
  const cases = [
    ["vi", { lat: "95" }, "Vĩ độ: phải nằm trong khoảng từ 90°S đến 90°N."],
    ["en", { lat: "90°00.600′S" }, "Latitude: must lie between 90°S and 90°N."],
    ["th", { lon: "-180.5" }, "ลองจิจูด: ต้องอยู่ระหว่าง 180°W ถึง 180°E"],
    ["zh-CN", { lat: "95" }, "纬度：必须在 90°S 到 90°N 之间。"],
    ["zh-TW", { lon: "181°E" }, "經度：必須在 180°W 到 180°E 之間。"],
  ];
  try {
    for (const [language, change, error] of cases) {
      setLanguage(language);
      assert.deepEqual(spotSaveCall({ ...base, ...change }), { error }, language);
    }
  } finally {
    setLanguage("vi");
  }
  for (const [lat, lon] of [["90", "-180"], ["90°S", "180°E"], ["-90", "180"]]) {
    assert.deepEqual(spotSaveCall({ ...base, lat, lon }).args.input, { name: "x", lat: parseCoordinate(lat, "lat").value, lon: parseCoordinate(lon, "lon").value, source: "manual" });
  }
});

test("a latitude of 95 typed in the form is refused there, nothing is sent and the text stays", async () => {
  setLanguage("zh-CN");
  const bridge = recordingBridge({ spots_list: [], spots_create: { id: 1, name: "Rạn" } });
  const panel = createSpotsPanel(bridge.invoke, { onSpots() {}, onFocus() {}, confirm: async () => true });
  panel.newAt(12.5, 23.54);
  const form = byId("spot-form");
  form.elements.name.value = "Rạn";
  form.elements.lat.value = "95";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls, []);
  assert.equal(byId("spots-message").textContent, "纬度：必须在 90°S 到 90°N 之间。");
  assert.match(byId("spots-message").className, /error/);
  assert.equal(form.hidden, false);
  assert.deepEqual([form.elements.name.value, form.elements.lat.value, form.elements.lon.value], ["Rạn", "95", "23°32.400′E"]);
  form.elements.lat.value = "12 30";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls[0], ["spots_create", { input: { name: "Rạn", lat: 12.5, lon: 23.54, source: "manual" } }]);
});

test("a click on a copy of the world names the place on the world itself", () => {
  const cases = [
    [109.2, 109.2],
    [180, 180],
    [-180, -180],
    [181, -179],
    [-181, 179],
    [109.2 + 360, 109.2],
    [-258.75, 101.25],
    [109.2 - 720, 109.2],
    [540, 180],
  ];
  for (const [clicked, wanted] of cases) close(oneWorldLongitude(clicked), wanted, String(clicked));
});
