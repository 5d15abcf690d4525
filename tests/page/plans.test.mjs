// The plans panel over a stand-in DOM and a recording bridge: the plan list
// read through the program's proxy, a clear offline state (never a blank
// panel) with the program's reason and a retry, card payment in the payment
// window, the list read again when that window closes, and the links that
// leave the page only through the program's two opening commands.
import test from "node:test";
import assert from "node:assert/strict";
import { recordingBridge, freshDocumentEachTest } from "./fake_dom.mjs";
import {
  PLANS_URL, PRICING_PAGE, REGULATION_SOURCES, plansCallArgs, readPlansAnswer, plansFailure, readOffer, priceText,
  payWindowArgs, isPayWindowClosed,
} from "../../dist/js/plans.mjs";

const byId = freshDocumentEachTest("vi");
const { createPlansPanel } = await import("../../dist/js/plans_panel.mjs");

const buttonsOf = (node) => node.children.filter((child) => child.tagName === "BUTTON");

const plansAnswer = {
  status: 200,
  contentType: "application/json",
  json: {
    result: {
      plans: [
        { id: "basic", name: "Cơ bản", price: 99000, currency: "VND", period: "tháng", current: true },
        { id: "pro", title: "Chuyên nghiệp", amount: 249000, currency: "VND", checkoutUrl: "https://pay.halvoria.com/checkout?plan=pro" },
        { id: "nameless", price: 1 },
      ],
      credits: [{ id: "fish-100", name: "100 cá", price: 50000, currency: "VND", payUrl: "https://pay.halvoria.com/fish?n=100" }],
    },
  },
  text: null,
  base64: null,
};

test("the plan list is asked for through the proxy in the page's language", () => {
  assert.deepEqual(plansCallArgs("en"), { call: { url: PLANS_URL, method: "GET", acceptLanguage: "en" } });
  assert.ok(PLANS_URL.startsWith("https://") && new URL(PLANS_URL).hostname.endsWith(".halvoria.com"));
});

test("answers are read into plans and credits, or an offline state with the reason", () => {
  const read = readPlansAnswer(plansAnswer);
  assert.equal(read.online, true);
  assert.deepEqual(read.plans.map((p) => p.name), ["Cơ bản", "Chuyên nghiệp"]);
  assert.equal(read.plans[1].payUrl, "https://pay.halvoria.com/checkout?plan=pro");
  assert.equal(read.plans[0].current, true);
  assert.deepEqual(read.credits.map((p) => p.id), ["fish-100"]);
  assert.deepEqual(readPlansAnswer({ status: 200, json: [{ name: "A" }] }).plans.map((p) => p.name), ["A"]);
  assert.deepEqual(readPlansAnswer({ status: 503, json: { message: "Bảo trì" } }), { online: false, reason: "Bảo trì" });
  assert.deepEqual(readPlansAnswer({ status: 404, json: null, text: "nope" }), { online: false, reason: "HTTP 404" });
  assert.deepEqual(readPlansAnswer({ status: 200, json: null, text: "<html>" }), { online: false, reason: "HTTP 200" });
  assert.deepEqual(readPlansAnswer(null), { online: false, reason: "" });
  assert.equal(readOffer({ price: 3 }), null);
  assert.equal(readOffer("plan"), null);
});

test("prices are written in the page's locale with their currency", () => {
  assert.match(priceText(readOffer({ name: "x", price: 99000, currency: "VND" }), "vi-VN"), /99\.000\s?₫/);
  assert.equal(priceText(readOffer({ name: "x", price: 5, currency: "fish" }), "en-GB"), "5 fish");
  assert.equal(priceText(readOffer({ name: "x" }), "en-GB"), "");
});

test("without a reachable server the panel says so, and a retry reads the list", async () => {
  let online = false;
  const bridge = recordingBridge({
    desktop_api: () => {
      if (!online) throw "Không kết nối được máy chủ Halvoria";
      return plansAnswer;
    },
  });
  const panel = createPlansPanel(bridge.invoke);
  await panel.load();
  assert.equal(byId("plans-offline").hidden, false);
  // The note says it once: the program's own "cannot reach" is not repeated under it.
  assert.equal(byId("plans-offline-text").textContent,
    "Không kết nối được máy chủ Halvoria. Các gói cước sẽ hiện khi có mạng.");
  assert.equal(byId("plans-offline").querySelector(".reason").textContent, "");
  assert.equal(byId("plans-list").children.length, 0);

  online = true;
  await byId("plans-retry").dispatch("click");
  assert.equal(byId("plans-offline").hidden, true);
  assert.equal(byId("plans-list").children.length, 2);
  assert.equal(byId("plans-credits").children.length, 1);
  assert.match(byId("plans-list").children[0].textContent, /Cơ bản.*đang dùng/);
  assert.deepEqual(bridge.calls.map(([command]) => command), ["desktop_api", "desktop_api"]);
});

test("plans the server refuses are not said to be out of reach: its reason is shown", async () => {
  let answer = { status: 503, json: { message: "Bảo trì" } };
  const bridge = recordingBridge({ desktop_api: () => answer });
  const panel = createPlansPanel(bridge.invoke);
  await panel.load();
  assert.equal(byId("plans-offline").hidden, false);
  assert.equal(byId("plans-offline-text").textContent, "Chưa xem được các gói cước.");
  assert.equal(byId("plans-offline-text").dataset.t, "plans.unavailable", "follows a change of language");
  assert.equal(byId("plans-offline").querySelector(".reason").textContent, "Bảo trì");
  answer = { status: 404, json: null };
  await panel.load();
  assert.equal(byId("plans-offline").querySelector(".reason").textContent, "HTTP 404");
  assert.deepEqual(plansFailure("Không kết nối được máy chủ Halvoria"), { key: "plans.offline", reason: "" });
  assert.deepEqual(plansFailure("Command desktop_api not found"), { key: "plans.unavailable", reason: "Command desktop_api not found" });
});

test("card payment opens the payment window, and its closing reads the list again", async () => {
  const bridge = recordingBridge({
    desktop_api: plansAnswer,
    open_pay_window: ({ url }) => {
      if (url.includes("fish")) throw "This address cannot be opened";
      return null;
    },
  });
  const panel = createPlansPanel(bridge.invoke);
  await panel.load();
  // Only the offers with a payment page have the button.
  assert.equal(buttonsOf(byId("plans-list").children[0]).length, 0);
  await buttonsOf(byId("plans-list").children[1])[0].dispatch("click");
  assert.deepEqual(bridge.calls.at(-1), [
    "open_pay_window", { url: "https://pay.halvoria.com/checkout?plan=pro", title: "Chuyên nghiệp" },
  ]);
  assert.equal(byId("plans-message").hidden, true);

  await buttonsOf(byId("plans-credits").children[0])[0].dispatch("click");
  assert.equal(byId("plans-message").textContent, "This address cannot be opened");
  assert.equal(byId("plans-message").hidden, false);

  assert.equal(isPayWindowClosed({ event: "pay-window", payload: { state: "closed" } }), true);
  assert.equal(isPayWindowClosed({ event: "pay-window", payload: { state: "open" } }), false);
  await panel.payWindowClosed();
  assert.equal(bridge.calls.filter(([command]) => command === "desktop_api").length, 2);
  assert.match(byId("plans-message").textContent, /Cửa sổ thanh toán đã đóng/);
  assert.equal(payWindowArgs(readOffer({ name: "no page" })), null);
});

test("outside links go through the program's opening commands", async () => {
  const bridge = recordingBridge({ open_external: null, open_fishing_zone_source: null, desktop_api: plansAnswer });
  createPlansPanel(bridge.invoke);
  await byId("plans-pricing").dispatch("click");
  const sources = byId("regulation-sources").children;
  assert.equal(sources.length, REGULATION_SOURCES.length);
  assert.equal(buttonsOf(sources[0])[0].textContent, "Cục Thủy sản (Thái Lan)", "named in the page's language");
  for (const item of sources) await buttonsOf(item)[0].dispatch("click");
  assert.deepEqual(bridge.calls, [
    ["open_external", { url: PRICING_PAGE }],
    ...REGULATION_SOURCES.map((source) => ["open_fishing_zone_source", { url: source.url }]),
  ]);
});

test("a retry shows that it works until the answer comes, and cannot be pressed twice", async () => {
  let release = null;
  let online = false;
  const bridge = recordingBridge({
    desktop_api: () => new Promise((resolve, reject) => {
      release = () => (online ? resolve(plansAnswer) : reject("Không kết nối được máy chủ Halvoria"));
    }),
  });
  const panel = createPlansPanel(bridge.invoke);
  const first = panel.load();
  release();
  await first;
  const retry = byId("plans-retry");
  const settle = () => new Promise((resolve) => setImmediate(resolve));

  // Still offline: the note stays, the button says it works, then is back.
  const again = retry.dispatch("click");
  await settle();
  assert.equal(byId("plans-offline").hidden, false, "the note stays while the retry runs");
  assert.deepEqual([retry.disabled, retry.textContent, retry.attributes["aria-busy"]], [true, "Đang thử lại…", "true"]);
  assert.equal(retry.dataset.t, "plans.retrying", "follows a change of language");
  retry.dispatch("click");
  assert.equal(bridge.calls.length, 2, "a second press while it runs asks nothing more");
  release();
  await again;
  assert.deepEqual([retry.disabled, retry.textContent, retry.attributes["aria-busy"]], [false, "Thử lại", undefined]);
  assert.equal(byId("plans-offline").hidden, false);

  online = true;
  const last = retry.dispatch("click");
  await settle();
  release();
  await last;
  assert.equal(byId("plans-offline").hidden, true);
  assert.equal(retry.disabled, false);
  assert.equal(byId("plans-list").children.length, 2);
});
