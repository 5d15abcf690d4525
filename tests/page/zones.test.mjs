// The saved fishing zones over a stand-in DOM and a recording bridge that
// answers sondrel_api as the program does: the service's status and body,
// 401 when nobody is signed in, 503 "unreachable" without a network. What
// reaches the program (method, path, body, language), and what the skipper
// reads for each answer, in each language the program words zone errors in.
import test from "node:test";
import assert from "node:assert/strict";
import { recordingBridge, freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage, translateDocument } from "../../dist/js/i18n.mjs";
import {
  isValidZoneId, readZoneList, zoneArchiveArgs, zoneChangeFailure, zoneCreateArgs, zonesListArgs,
} from "../../dist/js/zone_requests.mjs";

const byId = freshDocumentEachTest("vi");
const { createZonesPanel } = await import("../../dist/js/zones_panel.mjs");
const { createZonesOnMap } = await import("../../dist/js/zones_on_map.mjs");

const signedOut = { status: 401, json: { errorCode: "signed_out", message: "Your Sondrel session has ended. Please sign in again." } };
const unreachable = { status: 503, json: { errorCode: "unreachable", message: "Cannot reach the Sondrel server." } };
const reply = (status, json) => ({ status, json });

test("the requests: the list, a drawn zone as a closed ring of [lon, lat] with its name, an archive by id", () => {
  assert.deepEqual(zonesListArgs("th"), { method: "GET", path: "/api/v1/fishing-zones", language: "th" });
  assert.deepEqual(zoneCreateArgs("x", [[1, 2], [3, 4]], "vi"), { problem: "zones.needThree" });
  assert.deepEqual(zoneCreateArgs("  Gò Nổi ", [[12, 109], [12.5, 109], [12.5, 109.5]], "en"), {
    args: {
      method: "POST", path: "/api/v1/fishing-zones", language: "en",
      body: { name: "Gò Nổi", coordinates: [[109, 12], [109, 12.5], [109.5, 12.5], [109, 12]] },
    },
  });
  // The name is cut to 128 characters (not UTF-16 units); 999 corners close into 1000 points.
  const long = " " + "ả".repeat(127) + "😀ab ";
  assert.equal(zoneCreateArgs(long, [[0, 0], [0, 1], [1, 1]], "vi").args.body.name, "ả".repeat(127) + "😀");
  const corners = (n) => Array.from({ length: n }, (_, i) => [i / 1000, 1]);
  assert.equal(zoneCreateArgs("", corners(999), "vi").args.body.coordinates.length, 1000);
  assert.deepEqual(zoneCreateArgs("", corners(1000), "vi"), { problem: "zones.tooMany" });

  assert.deepEqual(zoneArchiveArgs("Zone_01-b", "vi"), { method: "DELETE", path: "/api/v1/fishing-zones/Zone_01-b", language: "vi" });
  assert.deepEqual(zoneArchiveArgs(42, "vi").path, "/api/v1/fishing-zones/42");
  for (const id of ["", "a b", "a/../b", "x?y=1", "z".repeat(41), "vùng", "a%2f"]) {
    assert.equal(isValidZoneId(id), false, id);
    assert.equal(zoneArchiveArgs(id, "vi"), null, id);
  }
  assert.equal(isValidZoneId("aZ09-_".repeat(6) + "abcd"), true);
});

test("the list's answer: zones, signed out, unreachable, or a refusal", () => {
  const zones = [{ id: "z1" }];
  assert.deepEqual(readZoneList(reply(200, { result: zones }), "vi"), { signedIn: true, zones });
  assert.deepEqual(readZoneList(reply(200, { result: { id: "z1" } }), "vi"), { signedIn: true, zones: [] });
  assert.deepEqual(readZoneList(reply(200, null), "vi"), { signedIn: true, zones: [] });
  assert.deepEqual(readZoneList(signedOut, "vi"), { signedIn: false });
  assert.deepEqual(readZoneList(unreachable, "en"),
    { failure: "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again." });
  assert.deepEqual(readZoneList(reply(500, null), "vi"), { failure: "Máy chủ Sondrel trả lỗi 500" });
  // A 503 of the service itself is its refusal, not the program's "unreachable".
  assert.deepEqual(readZoneList(reply(503, { message: "Bảo trì" }), "vi"), { failure: "Bảo trì" });
  assert.deepEqual(readZoneList(reply(204, null), "en"), { failure: "Sondrel server error 204" }, "only 200 is a list");
});

test("a change's failure in words, in each language of the program's messages", () => {
  const cases = [
    [reply(201, { result: {} }), "vi", null],
    [reply(204, null), "en", null],
    [signedOut, "vi", "Đăng nhập tài khoản Sondrel để dùng vùng đánh bắt đã lưu."],
    [signedOut, "th", "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้เขตทำประมงที่บันทึกไว้"],
    [signedOut, "zh-CN", "登录 Sondrel 账户后才能使用已保存的渔区。"],
    [unreachable, "vi", "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại."],
    [unreachable, "zh-TW", "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。"],
    [reply(409, { errorCode: "zone_limit_reached", message: "limit" }), "en",
      "This account already has the maximum number of zones. Remove one, then save again."],
    [reply(422, { errorCode: "polygon_too_few_points" }), "vi", "Vùng chưa hợp lệ: cần ít nhất 3 điểm và khép kín."],
    [reply(422, { errorCode: "outside_allowed_area" }), "th", "เขตนี้อยู่นอกพื้นที่ทะเลของบัญชีคุณ วาดเขตใหม่ภายในพื้นที่ทะเลของคุณ"],
    [reply(404, { errorCode: "zone_not_found" }), "zh-CN", "找不到这个渔区（可能已被删除）。"],
    [reply(403, { errorCode: "password_change_required" }), "vi", "Cần đổi mật khẩu trước (mở Kết nối Trợ lý AI)."],
    [reply(400, { errorCode: "something_new", message: "Tên vùng đã có." }), "en", "Tên vùng đã có."],
    [reply(400, { errorCode: "Zone_Not_Found", message: "" }), "en", "Sondrel server error 400"],
    [reply(500, "<html>"), "vi", "Máy chủ Sondrel trả lỗi 500"],
    [reply(502, null), "zh-CN", "Sondrel 服务器报错 502"],
    [reply(502, null), "zh-TW", "Sondrel 伺服器報錯 502"],
    [reply(502, null), "th", "เซิร์ฟเวอร์ Sondrel แจ้งข้อผิดพลาด 502"],
  ];
  for (const [answer, language, text] of cases) {
    assert.equal(zoneChangeFailure(answer, language), text, JSON.stringify(answer) + " " + language);
  }
});

test("every refusal reads in Chinese too, Simplified and Traditional, never in the English of the program", () => {
  const answers = [
    signedOut, unreachable, reply(502, null),
    ...["zone_not_found", "polygon_too_large", "zone_limit_reached", "polygon_not_closed", "polygon_too_few_points",
      "polygon_invalid_coordinates", "outside_allowed_area", "password_change_required"]
      .map((errorCode) => reply(422, { errorCode, message: "the service's words" })),
  ];
  const han = /\p{Script=Han}/u;
  for (const answer of answers) {
    const what = JSON.stringify(answer);
    const [english, simplified, traditional] = ["en", "zh-CN", "zh-TW"].map((language) => zoneChangeFailure(answer, language));
    assert.match(simplified, han, what);
    assert.match(traditional, han, what);
    assert.notEqual(simplified, english, what);
    assert.notEqual(traditional, simplified, what);
  }
});

// A stand-in of the service behind sondrel_api, keeping its zones.
function zoneService() {
  const service = { zones: [], next: 1, answer: null };
  service.bridge = recordingBridge({
    sondrel_api: ({ method, path, body }) => {
      if (service.answer) return service.answer;
      if (method === "GET" && path === "/api/v1/fishing-zones") return reply(200, { result: service.zones });
      if (method === "POST" && path === "/api/v1/fishing-zones") {
        if (body.name === "xa") return reply(422, { errorCode: "outside_allowed_area", message: "outside" });
        const zone = { id: "z" + service.next++, name: body.name, coordinates: body.coordinates };
        service.zones.push(zone);
        return reply(201, { result: zone });
      }
      const id = path.slice("/api/v1/fishing-zones/".length);
      if (method === "DELETE" && service.zones.some((z) => z.id === id)) {
        service.zones = service.zones.filter((z) => z.id !== id);
        return reply(204, null);
      }
      return reply(404, { errorCode: "zone_not_found" });
    },
  });
  return service;
}

// What the panel hands on is copied as it is handed: a corner added to the
// drawing must reach the map by the panel saying so, not by the map
// holding the panel's own array.
function panelOn(service, language, extra = {}) {
  const seen = { drawn: null, draft: null };
  const panel = createZonesPanel(service.bridge.invoke, {
    language: () => language.current,
    onZones: (z) => { seen.drawn = structuredClone(z); },
    onDraft: (p) => { seen.draft = structuredClone(p); },
    onFocus() {},
    confirm: () => true,
    ...extra,
  });
  return { panel, seen };
}

const archiveButtonOf = (item) => item.children[0].children.find((b) => b.textContent === "Lưu trữ");

test("signed out is a note; a drawn zone is saved; one is archived; no zone command is called", async () => {
  const service = zoneService();
  const language = { current: "en" };
  service.answer = signedOut;
  const { panel, seen } = panelOn(service, language);
  await panel.load();
  assert.equal(byId("zones-signed-out").textContent, "Đăng nhập để xem các vùng đánh bắt đã lưu.");
  assert.deepEqual(byId("zones-signed-out").className.split(" ").sort(), ["note"], "a note, not a success nor an error");
  assert.equal(byId("zones-unavailable").hidden, true);
  assert.equal(byId("zone-draw").hidden, true);
  assert.deepEqual(seen.drawn, []);

  service.answer = null;
  service.zones = [{ id: "z0", name: "Gò", coordinates: [[109, 12], [109.5, 12], [109.5, 12.5]] }];
  await panel.load();
  assert.equal(byId("zones-signed-out").hidden, true);
  assert.equal(byId("zone-list").children.length, 1);
  assert.deepEqual(seen.drawn, [{ name: "Gò", ring: [[12, 109], [12, 109.5], [12.5, 109.5]] }]);

  await byId("zone-draw").dispatch("click");
  assert.equal(panel.drawing(), true);
  panel.addPoint(12, 109);
  panel.addPoint(12, 110);
  const form = byId("zone-form");
  form.elements.name.value = "Mới";
  await form.dispatch("submit");
  assert.equal(byId("zones-message").textContent, "Một vùng cần ít nhất 3 điểm.");
  panel.addPoint(13, 110);
  panel.addPoint(14, 111);
  await byId("zone-undo").dispatch("click");
  assert.deepEqual(seen.draft, [[12, 109], [12, 110], [13, 110]]);
  form.elements.name.value = "xa";
  await form.dispatch("submit");
  assert.equal(byId("zones-message").textContent, "This zone is outside your account's sea area. Draw it inside your sea area.");
  assert.match(byId("zones-message").className, /error/);
  assert.equal(panel.drawing(), true, "a refused zone stays drawn");
  // Escape gives the drawing up as Cancel does; here it is drawn again.
  await form.dispatch("keydown", { key: "Escape" });
  assert.equal(panel.drawing(), false);
  await byId("zone-draw").dispatch("click");
  for (const [lat, lon] of [[12, 109], [12, 110], [13, 110]]) panel.addPoint(lat, lon);
  form.elements.name.value = " Mới ";
  await form.dispatch("submit");
  assert.deepEqual(service.zones.at(-1).coordinates, [[109, 12], [110, 12], [110, 13], [109, 12]]);
  assert.equal(byId("zones-message").textContent, "Đã lưu vùng Mới.");
  assert.equal(panel.drawing(), false);
  assert.deepEqual(seen.draft, []);
  assert.equal(byId("zone-list").children.length, 2);

  await archiveButtonOf(byId("zone-list").children[0]).dispatch("click");
  assert.deepEqual(service.bridge.calls.find(([, a]) => a.method === "DELETE")[1],
    { method: "DELETE", path: "/api/v1/fishing-zones/z0", language: "en" });
  assert.equal(byId("zones-message").textContent, "Đã lưu trữ vùng.");
  assert.equal(byId("zone-list").children.length, 1);
  assert.deepEqual([...new Set(service.bridge.calls.map(([command]) => command))], ["sondrel_api"]);
});

test("a failed change says why, and says it again in a new language", async () => {
  const service = zoneService();
  const language = { current: "vi" };
  service.zones = [{ id: "z1", name: "Gò", coordinates: [[109, 12], [109.5, 12], [109.5, 12.5]] }, { id: "bad id", name: "Lạ" }];
  const { panel } = panelOn(service, language);
  await panel.load();
  const [first, odd] = byId("zone-list").children;

  service.answer = unreachable;
  await archiveButtonOf(first).dispatch("click");
  assert.equal(byId("zones-message").textContent, "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.");
  // As the page does on a change of language.
  language.current = "en";
  setLanguage("en");
  translateDocument(document);
  panel.rerender();
  assert.equal(byId("zones-message").textContent, "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.");

  service.answer = signedOut;
  await byId("zone-list").children[0].children[0].children.find((b) => b.textContent === "Archive").dispatch("click");
  assert.equal(byId("zones-message").textContent, "Sign in to your Sondrel account to use saved fishing zones.");

  // An id that cannot be part of the path is never sent.
  service.answer = null;
  const calls = service.bridge.calls.length;
  await archiveButtonOf(odd).dispatch("click");
  assert.equal(service.bridge.calls.length, calls);
  assert.equal(byId("zones-message").textContent, "Invalid zone id.");
});

test("a list that fails is the unavailable note's reason, worded in the language of the moment", async () => {
  const service = zoneService();
  const language = { current: "en" };
  service.answer = reply(500, null);
  const { panel } = panelOn(service, language);
  await panel.load();
  const reason = () => byId("zones-unavailable").querySelector(".reason").textContent;
  assert.equal(byId("zones-unavailable").hidden, false);
  assert.equal(reason(), "Sondrel server error 500");
  language.current = "vi";
  panel.rerender();
  assert.equal(reason(), "Máy chủ Sondrel trả lỗi 500");
  service.answer = unreachable;
  await panel.load();
  assert.equal(reason(), "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.");
  // A refusal of the command itself is shown as the program words it.
  const refusing = createZonesPanel(recordingBridge({}).invoke, {
    language: () => "vi", onZones() {}, onDraft() {}, onFocus() {}, confirm: () => true,
  });
  await refusing.load();
  assert.equal(reason(), "Command sondrel_api not found");
});

test("a saved zone is listed with its corners: the point that closes its ring is no corner", async () => {
  const service = zoneService();
  const pentagon = [[109, 12], [109.5, 12], [109.7, 12.3], [109.4, 12.6], [109, 12.4]];
  service.zones = [
    { id: "z1", name: "Drawn here", coordinates: [...pentagon, pentagon[0]] },
    { id: "z2", name: "GeoJSON", polygonGeoJson: { type: "Polygon", coordinates: [[...pentagon.slice(0, 4), pentagon[0]]] } },
    { id: "z3", name: "Open ring", coordinates: pentagon.slice(0, 3) },
    { id: "z4", name: "Two corners", coordinates: [pentagon[0], pentagon[1], pentagon[0]] },
  ];
  const { panel } = panelOn(service, { current: "vi" });
  await panel.load();
  const counts = byId("zone-list").children.map((item) => item.children[1].textContent);
  assert.deepEqual(counts, ["5 điểm", "4 điểm", "3 điểm", "2 điểm"]);
  assert.deepEqual(panel.attachable().map((zone) => zone.name), ["Drawn here", "GeoJSON", "Open ring"],
    "a question carries a zone of three corners or more");
});

// The zones panel as the page wires it (zones_on_map.mjs): a map that keeps
// copies of what it is asked to draw and of its popups, and an assistant
// whose zone picker reads the zones a question may carry whenever it is
// told of a change.
function zonesOnPage(service) {
  const map = { zones: null, draft: null, popups: [], closed: 0 };
  const picker = { told: null };
  const newSpots = [];
  const zones = createZonesOnMap(service.bridge.invoke, {
    language: () => "vi",
    confirm: () => true,
    mapView: {
      showZones: (list) => { map.zones = structuredClone(list); },
      showDraft: (points) => { map.draft = structuredClone(points); },
      fit() {},
      popupAt: (latlng, content) => map.popups.push({ latlng, content }),
      closePopup: () => { map.closed += 1; },
    },
    zonesChanged: () => { picker.told = structuredClone(zones.attachable()); },
    newSpotAt: (lat, lon) => newSpots.push([lat, lon]),
  });
  byId("panel-zones").hidden = false;
  // After each step: the drawing's corners and the saved zones' names on the
  // map, and the picker told of what a question may carry now.
  const shows = (step, corners, names) => {
    assert.deepEqual(map.draft, corners, step + ": the drawing on the map");
    assert.deepEqual(map.zones.map((zone) => zone.name), names, step + ": the saved zones on the map");
    assert.deepEqual(picker.told, zones.attachable(), step + ": the zone picker was told");
  };
  return { zones, map, newSpots, shows };
}

const GO = { id: "z0", name: "Gò", coordinates: [[109, 12], [109.5, 12], [109.5, 12.5]] };
const latlng = (lat, lon) => ({ lat, lng: lon });
// The zones a question may carry, by key.
const carriedKeys = (zones) => zones.attachable().map((zone) => zone.key);

test("the map and the assistant's zone picker follow every change of the saved zones and of the drawing", async () => {
  const service = zoneService();
  service.zones = [GO];
  const { zones, shows } = zonesOnPage(service);
  await zones.sessionChanged();
  shows("read", [], ["Gò"]);

  await byId("zone-draw").dispatch("click");
  const corners = [[12, 109], [12, 110], [13, 110]];
  for (const [i, [lat, lon]] of corners.entries()) {
    zones.mapClick(lat, lon, latlng(lat, lon));
    shows("corner " + (i + 1), corners.slice(0, i + 1), ["Gò"]);
  }
  assert.deepEqual(carriedKeys(zones), ["saved:z0", "draft"], "three corners make a zone a question can carry");
  await byId("zone-undo").dispatch("click");
  shows("undone", corners.slice(0, 2), ["Gò"]);
  assert.deepEqual(carriedKeys(zones), ["saved:z0"]);

  zones.mapClick(13, 110, latlng(13, 110));
  shows("drawn again", corners, ["Gò"]);
  await byId("zone-cancel").dispatch("click");
  shows("cancelled", [], ["Gò"]);
  assert.equal(byId("zone-form").hidden, true);
  assert.deepEqual(carriedKeys(zones), ["saved:z0"]);

  await byId("zone-draw").dispatch("click");
  for (const [lat, lon] of corners) zones.mapClick(lat, lon, latlng(lat, lon));
  byId("zone-form").elements.name.value = "Mới";
  await byId("zone-form").dispatch("submit");
  shows("saved", [], ["Gò", "Mới"]);
  assert.deepEqual(carriedKeys(zones), ["saved:z0", "saved:z1"]);

  await archiveButtonOf(byId("zone-list").children[0]).dispatch("click");
  shows("archived", [], ["Mới"]);
});

test("a drawing takes the map's clicks only while the zones panel is open; otherwise a click offers a spot", async () => {
  const cases = [
    { drawing: true, open: true, corner: true },
    { drawing: true, open: false, corner: false }, // kept behind another panel
    { drawing: false, open: true, corner: false },
    { drawing: false, open: false, corner: false },
  ];
  for (const { drawing, open, corner } of cases) {
    const what = JSON.stringify({ drawing, open });
    const { zones, map, newSpots } = zonesOnPage(zoneService());
    await zones.sessionChanged();
    if (drawing) {
      await byId("zone-draw").dispatch("click");
      zones.mapClick(12, 109, latlng(12, 109));
    }
    byId("panel-zones").hidden = !open;
    // The map view asks this before a vessel or a spot's pin takes a click.
    assert.equal(zones.placing(), corner, what);
    zones.mapClick(12.5, 109.5, latlng(12.5, 109.5));
    const drawn = drawing ? [[12, 109]] : [];
    assert.deepEqual(map.draft, corner ? [...drawn, [12.5, 109.5]] : drawn, what);
    if (corner) {
      assert.equal(map.popups.length, 0, what);
      continue;
    }
    assert.equal(map.popups.length, 1, what);
    const { latlng: at, content } = map.popups[0];
    assert.deepEqual(at, latlng(12.5, 109.5), what);
    const save = content.children[1];
    assert.equal(save.textContent, "Lưu ngư trường tại đây", what);
    assert.equal(save.dataset.t, "spots.saveHere", what + ": renamed with the page");
    await save.dispatch("click");
    assert.equal(map.closed, 1, what);
    assert.deepEqual(newSpots, [[12.5, 109.5]], what);
    assert.equal(zones.placing(), false, what);
    assert.deepEqual(map.draft, drawn, what + ": a drawing behind another panel is kept as it is");
  }
});

test("a drawing goes on where it was when its panel is open again, and Cancel takes it off the map", async () => {
  const { zones, map } = zonesOnPage(zoneService());
  await zones.sessionChanged();
  const zonesPanel = byId("panel-zones");
  await byId("zone-draw").dispatch("click");
  zones.mapClick(12, 109, latlng(12, 109));
  zonesPanel.hidden = true; // the skipper went to the vessels
  zones.mapClick(13, 111, latlng(13, 111));
  zonesPanel.hidden = false; // and came back
  assert.equal(zones.placing(), true);
  zones.mapClick(12, 110, latlng(12, 110));
  assert.deepEqual(map.draft, [[12, 109], [12, 110]]);
  await byId("zone-cancel").dispatch("click");
  assert.equal(zones.placing(), false);
  assert.deepEqual(map.draft, []);
  zones.mapClick(12, 111, latlng(12, 111));
  assert.deepEqual(map.draft, [], "after Cancel a click is no corner");
});

test("signing out takes the zones and the drawing off the map and out of the picker; a list not read keeps them", async () => {
  const service = zoneService();
  service.zones = [GO];
  const { zones, map, shows } = zonesOnPage(service);
  await zones.sessionChanged();
  await byId("zone-draw").dispatch("click");
  const corners = [[12, 109], [12, 110], [13, 110]];
  for (const [lat, lon] of corners) zones.mapClick(lat, lon, latlng(lat, lon));

  // The session is read again at every change of language, also at sea
  // without a network.
  service.answer = unreachable;
  await zones.sessionChanged();
  assert.equal(byId("zones-unavailable").hidden, false);
  assert.equal(byId("zone-form").hidden, false, "the drawing is still there to be saved");
  assert.deepEqual(map.draft, corners);
  service.answer = null;
  await zones.sessionChanged();
  shows("read again", corners, ["Gò"]);

  service.answer = signedOut;
  await zones.sessionChanged();
  shows("signed out", [], []);
  assert.deepEqual(zones.attachable(), []);
  assert.equal(byId("zone-form").hidden, true);
  assert.equal(byId("zone-draw").hidden, true);
  assert.equal(byId("zones-signed-out").textContent, "Đăng nhập để xem các vùng đánh bắt đã lưu.");

  // A list asked for before a sign-out and answered after it is old news,
  // its zones as much as its failure.
  for (const late of [(answer) => answer.resolve(reply(200, { result: [GO] })), (answer) => answer.reject("timed out")]) {
    const answer = {};
    service.answer = new Promise((resolve, reject) => Object.assign(answer, { resolve, reject }));
    const before = zones.sessionChanged();
    service.answer = signedOut;
    await zones.sessionChanged();
    late(answer);
    await before;
    shows("after the old answer", [], []);
    assert.equal(byId("zone-draw").hidden, true);
    assert.equal(byId("zone-list").children.length, 0);
    assert.equal(byId("zones-unavailable").hidden, true);
  }
});
