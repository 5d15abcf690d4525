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

function panelOn(service, language, extra = {}) {
  const seen = { drawn: null, draft: null };
  const panel = createZonesPanel(service.bridge.invoke, {
    language: () => language.current,
    onZones: (z) => { seen.drawn = z; },
    onDraft: (p) => { seen.draft = p; },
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

test("a drawing takes map clicks only while the zones panel is open, and is kept behind another panel", async () => {
  const service = zoneService();
  service.zones = [];
  const { panel, seen } = panelOn(service, { current: "vi" });
  await panel.load();
  const zonesPanel = byId("panel-zones");
  zonesPanel.hidden = false;
  await byId("zone-draw").dispatch("click");
  panel.addPoint(12, 109);
  assert.equal(panel.placing(), true);

  zonesPanel.hidden = true; // the skipper went to the vessels
  assert.equal(panel.placing(), false, "a click there means what it means on that panel");
  assert.equal(panel.drawing(), true);
  assert.deepEqual(seen.draft, [[12, 109]], "the corners so far stay on the map");

  zonesPanel.hidden = false; // and came back
  assert.equal(panel.placing(), true);
  panel.addPoint(12, 110);
  assert.deepEqual(seen.draft, [[12, 109], [12, 110]]);
  await byId("zone-cancel").dispatch("click");
  assert.equal(panel.placing(), false);
});
