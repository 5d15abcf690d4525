// The account over a stand-in DOM and a recording bridge: what reaches the
// program (with the page's language), and that its answers and its errors,
// as answered, reach the skipper: a sign-up error beside its field, a plain
// text under the form. The sign-up catalogue is asked for once in 5 minutes,
// whatever the language.
import test from "node:test";
import assert from "node:assert/strict";
import { fakeClock, recordingBridge, freshDocumentEachTest } from "./fake_dom.mjs";
import {
  countryChoices, fieldErrorOf, signupArgs, trialText, userName, zoneCorners, zoneRing,
} from "../../dist/js/account.mjs";
import { CATALOGUE_REUSE_MS, createCatalogue } from "../../dist/js/public_catalogue.mjs";
import { getLanguage, setLanguage, translateDocument } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("vi");
const { createAccountPanel } = await import("../../dist/js/account_panel.mjs");

const signedOut = {
  signedIn: false, backendUrl: "http://127.0.0.1:1", user: null, mustChangePassword: false,
  message: "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.", signedOutDevices: [],
};
const signedIn = {
  signedIn: true, backendUrl: "http://127.0.0.1:1",
  user: { email: "ha@x.vn", fullname: "Trần Hà", id: 7, language: "vi", role: null, username: "ha" },
  mustChangePassword: false, message: null, signedOutDevices: ["Máy cũ"],
};

test("sign-up arguments: the terms box gives the version, an empty name is left out", () => {
  const values = { email: " a@b ", password: "12345678", fullname: "  ", country: "vn", accountLanguage: "th", terms: false };
  assert.deepEqual(signupArgs(values, "en"), {
    form: { email: " a@b ", password: "12345678", country: "vn", accountLanguage: "th", termsVersion: "" },
    language: "en",
  });
  const accepted = signupArgs({ ...values, fullname: "Hà", terms: true, accountLanguage: "" }, "zh-TW");
  assert.equal(accepted.form.termsVersion, "1");
  assert.equal(accepted.form.fullname, "Hà");
  assert.equal(accepted.form.accountLanguage, "zh-TW");
});

test("a rejection names its field only when it is a field error", () => {
  assert.deepEqual(fieldErrorOf({ code: "email_taken", field: "email", message: "Email này đã có tài khoản." }),
    { field: "email", message: "Email này đã có tài khoản." });
  assert.deepEqual(fieldErrorOf({ code: "unreachable", field: null, message: "x" }), { field: null, message: "x" });
  assert.deepEqual(fieldErrorOf("invalid args `form` for command `sondrel_register`: missing field `email`"),
    { field: null, message: "invalid args `form` for command `sondrel_register`: missing field `email`" });
});

test("the catalogue's countries and trial, whatever their shape", () => {
  const catalogue = {
    signupEnabled: true,
    countries: ["VN", { code: "TH", name: "Thái Lan" }, { iso2: "PH", name_en: "Philippines" }, { name: "no code" }, 3],
    trial: { description: "14 ngày" },
  };
  assert.deepEqual(countryChoices(catalogue), [["VN", "VN"], ["TH", "Thái Lan"], ["PH", "Philippines"]]);
  assert.equal(trialText(catalogue), "14 ngày");
  assert.deepEqual(countryChoices({ countries: null }), []);
  assert.equal(trialText({ trial: null }), null);
  assert.equal(userName(signedIn.user), "Trần Hà");
  assert.equal(userName({ id: 5 }), "5");
});

test("saved zones are read from GeoJSON or coordinates", () => {
  const polygon = { type: "Polygon", coordinates: [[[109, 12], [109.5, 12], [109.5, 12.5], [109, 12]]] };
  assert.deepEqual(zoneRing({ polygonGeoJson: polygon }), [[12, 109], [12, 109.5], [12.5, 109.5], [12, 109]]);
  assert.deepEqual(zoneRing({ polygonGeoJson: JSON.stringify(polygon) }).length, 4);
  assert.deepEqual(zoneRing({ polygonGeoJson: "{not json", coordinates: [{ lat: 1, lng: 2 }, [3, 4], ["x", 1]] }),
    [[1, 2], [4, 3]]);
  assert.deepEqual(zoneRing(null), []);
});

test("a ring's corners: only a last point that is the first again closes it", () => {
  // [what, ring of [lat, lon], corners]
  const cases = [
    ["closed", [[12, 109], [12, 109.5], [12.5, 109.5], [12, 109]], 3],
    ["open", [[12, 109], [12, 109.5], [12.5, 109.5]], 3],
    ["the last on the first's latitude, further east", [[12, 109], [12.5, 109.3], [12, 109.6]], 3],
    ["the last on the first's longitude, further north", [[12, 109], [12.3, 109.5], [12.6, 109]], 3],
    ["one point twice", [[12, 109], [12, 109]], 1],
    ["one point", [[12, 109]], 1],
    ["none", [], 0],
  ];
  for (const [what, ring, corners] of cases) assert.equal(zoneCorners(ring), corners, what);
});

test("sign-in sends the form with the language and shows who is signed in; a refusal is shown as answered", async () => {
  let refuse = true;
  const bridge = recordingBridge({
    sondrel_session: signedOut,
    sondrel_login: () => {
      if (refuse) throw "Tên đăng nhập/email hoặc mật khẩu không đúng.";
      return signedIn;
    },
  });
  const sessions = [];
  const panel = createAccountPanel(bridge.invoke, { language: () => "th", onSession: (s) => sessions.push(s) });
  await panel.load();
  assert.deepEqual(bridge.calls[0], ["sondrel_session", { language: "th" }]);
  assert.equal(byId("login-form").hidden, false);
  assert.equal(byId("account-signed-in").hidden, true);
  assert.equal(byId("account-note").textContent, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.");
  const form = byId("login-form");
  form.elements.login.value = " ha ";
  form.elements.password.value = " pw";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls[1], ["sondrel_login", { login: " ha ", password: " pw", language: "th" }]);
  assert.equal(byId("account-message").textContent, "Tên đăng nhập/email hoặc mật khẩu không đúng.");
  assert.match(byId("account-message").className, /error/);
  refuse = false;
  await form.dispatch("submit");
  assert.equal(byId("account-status").textContent, "Đã đăng nhập: Trần Hà");
  assert.equal(byId("account-note").textContent, "Đã đăng xuất trên: Máy cũ");
  assert.equal(byId("login-form").hidden, true);
  assert.equal(byId("account-signed-in").hidden, false);
  assert.equal(form.elements.password.value, "");
  assert.equal(sessions.length, 2);
});

// The program's prompt to sign in for the assistant, as it words it for
// each language code: its Chinese table lacks the sentence.
const PROGRAM_SIGN_IN = {
  vi: "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
  en: "Sign in to your Sondrel account to use the AI Assistant.",
  th: "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI",
  "zh-CN": "Sign in to your Sondrel account to use the AI Assistant.",
  "zh-TW": "Sign in to your Sondrel account to use the AI Assistant.",
};

test("signed out, the prompt to sign in for the assistant reads in the page's language; other notes stay as answered", async () => {
  const cases = [
    ["vi", "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI."],
    ["en", "Sign in to your Sondrel account to use the AI Assistant."],
    ["th", "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI"],
    ["zh-CN", "登录 Sondrel 账户后即可使用 AI 助手。"],
    ["zh-TW", "登入 Sondrel 帳戶後即可使用 AI 助理。"],
  ];
  try {
    for (const [language, note] of cases) {
      setLanguage(language);
      const bridge = recordingBridge({ sondrel_session: ({ language: code }) => ({ ...signedOut, message: PROGRAM_SIGN_IN[code] }) });
      await createAccountPanel(bridge.invoke, { language: getLanguage, onSession() {} }).load();
      assert.equal(byId("account-note").textContent, note, language);
    }
    // A note the page does not know is the program's to word.
    const unreachable = "Cannot reach the Sondrel server. Check the network and try again.";
    const bridge = recordingBridge({ sondrel_session: { ...signedIn, signedOutDevices: [], message: unreachable } });
    await createAccountPanel(bridge.invoke, { language: getLanguage, onSession() {} }).load();
    assert.equal(byId("account-note").textContent, unreachable);
  } finally {
    setLanguage("vi");
  }
});

test("sign-out and the password change", async () => {
  let session = signedIn;
  const bridge = recordingBridge({
    sondrel_session: () => session,
    sondrel_logout: () => { session = signedOut; return null; },
    sondrel_change_password: ({ newPassword }) => {
      if (newPassword.length < 8) throw "Mật khẩu mới cần ít nhất 8 ký tự.";
      return { ...signedIn, signedOutDevices: [] };
    },
  });
  createAccountPanel(bridge.invoke, { language: () => "vi", onSession() {} }).load();
  await new Promise((resolve) => setImmediate(resolve));
  const form = byId("password-form");
  form.elements.currentPassword.value = "old";
  form.elements.newPassword.value = "short";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.at(-1), ["sondrel_change_password", { currentPassword: "old", newPassword: "short", language: "vi" }]);
  assert.equal(byId("account-message").textContent, "Mật khẩu mới cần ít nhất 8 ký tự.");
  form.elements.newPassword.value = "long enough";
  await form.dispatch("submit");
  assert.equal(byId("account-message").textContent, "Đã đổi mật khẩu.");
  assert.equal(form.elements.currentPassword.value, "");
  await byId("logout").dispatch("click");
  assert.equal(byId("account-status").textContent, "Chưa đăng nhập.");
  assert.equal(byId("account-message").textContent, "Đã đăng xuất.");
});

test("a sign-out is told at once, before the service has answered it, and every session read is handed on", async () => {
  const told = [];
  let session = signedIn;
  let answerLogout = null;
  const bridge = recordingBridge({
    sondrel_session: () => session,
    // The program ends the session at once and then waits for the service.
    sondrel_logout: () => {
      session = signedOut;
      return new Promise((resolve) => { answerLogout = resolve; });
    },
  });
  const panel = createAccountPanel(bridge.invoke, {
    language: () => "vi",
    onSession: (session) => told.push(["session", session.signedIn]),
    onSignOut: () => told.push(["signed out"]),
  });
  await panel.load();
  const clicked = byId("logout").dispatch("click");
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(told, [["session", true], ["signed out"]], "the service takes its time with the sign-out");
  answerLogout(null);
  await clicked;
  assert.deepEqual(told.at(-1), ["session", false]);
});

test("sign-up: closed, then the form with its field errors, the code, a new code after the wait, and the sign-in", async () => {
  const clock = fakeClock();
  let open = false;
  const bridge = recordingBridge({
    sondrel_session: signedOut,
    sondrel_public_catalog: () => ({ signupEnabled: open, countries: open ? ["VN", { code: "TH", name: "Thái Lan" }] : null, regions: null, trial: null }),
    sondrel_register: ({ form }) => {
      if (!form.termsVersion) throw { code: "validation_failed", field: "terms", message: "Bạn cần đồng ý với Điều khoản sử dụng để tạo tài khoản." };
      if (form.email === "taken@x.vn") throw { code: "rate_limited", field: null, message: "Bạn đã thao tác quá nhiều lần. Thử lại sau ít phút." };
      return { expiresInSeconds: 600, resendAfterSeconds: 30 };
    },
    sondrel_register_resend: () => ({ expiresInSeconds: 900, resendAfterSeconds: 60 }),
    sondrel_register_verify: ({ code }) => {
      if (code.replace(/\D/g, "") !== "123456") throw { code: "invalid_signup_code", field: "code", message: "Mã xác nhận không đúng hoặc đã hết hạn." };
      return signedIn;
    },
  });
  const panel = createAccountPanel(bridge.invoke, { language: () => "vi", onSession() {}, clock });
  await panel.load();
  await byId("signup-open").dispatch("click");
  assert.equal(byId("account-message").textContent, "Hiện chưa mở đăng ký tài khoản.");
  assert.equal(byId("signup-form").hidden, true);

  // The closed answer is kept for 5 minutes; then the catalogue is asked again.
  open = true;
  await byId("signup-open").dispatch("click");
  assert.equal(byId("signup-form").hidden, true);
  await clock.advance(CATALOGUE_REUSE_MS);
  await byId("signup-open").dispatch("click");
  assert.equal(bridge.calls.filter(([c]) => c === "sondrel_public_catalog").length, 2);
  const form = byId("signup-form");
  assert.equal(form.hidden, false);
  assert.equal(byId("login-form").hidden, true);
  assert.deepEqual(form.elements.country.children.map((o) => [o.attributes.value, o.textContent]), [["VN", "VN"], ["TH", "Thái Lan"]]);
  assert.equal(form.elements.accountLanguage.value, "vi");
  form.elements.email.value = "ha@x.vn";
  form.elements.password.value = "12345678";
  form.elements.country.value = "VN";
  form.elements.terms.checked = false;
  await form.dispatch("submit");
  assert.equal(byId("signup-error-terms").textContent, "Bạn cần đồng ý với Điều khoản sử dụng để tạo tài khoản.");
  assert.equal(byId("signup-error-terms").hidden, false);
  assert.equal(byId("signup-message").hidden, true);

  form.elements.terms.checked = true;
  form.elements.email.value = "taken@x.vn";
  await form.dispatch("submit");
  assert.equal(byId("signup-error-terms").hidden, true);
  assert.equal(byId("signup-message").textContent, "Bạn đã thao tác quá nhiều lần. Thử lại sau ít phút.");

  form.elements.email.value = "ha@x.vn";
  await form.dispatch("submit");
  assert.deepEqual(bridge.calls.at(-1), ["sondrel_register", {
    form: { email: "ha@x.vn", password: "12345678", country: "VN", accountLanguage: "vi", termsVersion: "1" }, language: "vi",
  }]);
  assert.equal(byId("verify-form").hidden, false);
  assert.equal(byId("signup-form").hidden, true);
  assert.equal(byId("verify-info").textContent, "Đã gửi mã 6 chữ số tới ha@x.vn. Mã còn hiệu lực 10 phút.");
  assert.equal(byId("signup-resend").disabled, true);
  assert.equal(byId("signup-resend").textContent, "Gửi lại mã sau 30 giây");
  await clock.advance(30000);
  assert.equal(byId("signup-resend").disabled, false);
  await byId("signup-resend").dispatch("click");
  assert.deepEqual(bridge.calls.at(-1), ["sondrel_register_resend", { email: "ha@x.vn", language: "vi" }]);
  assert.equal(byId("signup-resend").textContent, "Gửi lại mã sau 60 giây");

  const verify = byId("verify-form");
  verify.elements.code.value = "000 000";
  await verify.dispatch("submit");
  assert.equal(byId("signup-error-code").textContent, "Mã xác nhận không đúng hoặc đã hết hạn.");
  verify.elements.code.value = "123 456";
  await verify.dispatch("submit");
  assert.deepEqual(bridge.calls.at(-1), ["sondrel_register_verify", { email: "ha@x.vn", code: "123 456", language: "vi" }]);
  assert.equal(byId("signup-error-code").textContent, "");
  assert.equal(verify.hidden, true);
  assert.equal(byId("account-status").textContent, "Đã đăng nhập: Trần Hà");
});

test("the catalogue's own error is shown as answered", async () => {
  const bridge = recordingBridge({ sondrel_session: signedOut, sondrel_public_catalog: () => { throw "Không kết nối được máy chủ Sondrel."; } });
  createAccountPanel(bridge.invoke, { language: () => "vi", onSession() {} });
  await byId("signup-open").dispatch("click");
  assert.equal(byId("account-message").textContent, "Không kết nối được máy chủ Sondrel.");
});

test("the catalogue is reused for 5 minutes whatever the language; a failure is not kept", async () => {
  const clock = fakeClock();
  let fail = true;
  const bridge = recordingBridge({
    sondrel_session: signedOut,
    // The service answers the same in every language; only the error is worded in it.
    sondrel_public_catalog: ({ language }) => {
      if (fail) throw language === "en" ? "Cannot reach the Sondrel server." : "Không kết nối được máy chủ Sondrel.";
      return { signupEnabled: true, countries: [{ code: "VN", name: "Việt Nam" }], regions: null, trial: null };
    },
  });
  let language = "vi";
  const panel = createAccountPanel(bridge.invoke, { language: () => language, onSession() {}, clock });
  const asked = () => bridge.calls.filter(([c]) => c === "sondrel_public_catalog").map(([, args]) => args.language);
  const open = () => byId("signup-open").dispatch("click");
  const back = () => byId("signup-back").dispatch("click");
  const countries = () => byId("signup-form").elements.country.children.map((o) => o.textContent);

  await open();
  assert.equal(byId("account-message").textContent, "Không kết nối được máy chủ Sondrel.");
  fail = false;
  await open();
  assert.deepEqual(asked(), ["vi", "vi"], "a failure is asked again at once");
  assert.deepEqual(countries(), ["Việt Nam"]);

  // Offline now: a change of language, with the form open or not, keeps the answer held.
  fail = true;
  language = "en";
  panel.rerender();
  await clock.settle();
  assert.deepEqual(countries(), ["Việt Nam"]);
  await back();
  await clock.advance(CATALOGUE_REUSE_MS - 1);
  await open();
  assert.deepEqual(asked(), ["vi", "vi"], "no language asks again within 5 minutes");
  assert.equal(byId("signup-form").hidden, false, "the form opens offline after a change of language");
  assert.deepEqual(countries(), ["Việt Nam"]);

  // Past 5 minutes it is asked again, its failure worded in the language of the moment.
  await back();
  await clock.advance(1);
  await open();
  assert.deepEqual(asked(), ["vi", "vi", "en"]);
  assert.equal(byId("account-message").textContent, "Cannot reach the Sondrel server.");
});

// Two panels may open the form at once: the service is asked once, and
// the answer, or the failure, is both askers'.
test("two askings of the catalogue before its answer make one call and both get the answer; a failure is not kept", async () => {
  const calls = [];
  const pending = [];
  const invoke = (command, args) => {
    calls.push([command, args]);
    return new Promise((resolve, reject) => pending.push({ resolve, reject }));
  };
  const answer = { signupEnabled: true, countries: ["VN"], regions: null, trial: null };
  const catalogue = createCatalogue(invoke, { now: 0 });

  const failing = [catalogue("vi"), catalogue("en")];
  assert.deepEqual(calls, [["sondrel_public_catalog", { language: "vi" }]]);
  pending[0].reject("Không kết nối được máy chủ Sondrel.");
  for (const asked of failing) await assert.rejects(asked, (error) => error === "Không kết nối được máy chủ Sondrel.");

  const answered = [catalogue("vi"), catalogue("th")];
  assert.equal(calls.length, 2, "a failure is asked again");
  pending[1].resolve(answer);
  assert.deepEqual(await Promise.all(answered), [answer, answer]);
  assert.equal(await catalogue("vi"), answer);
  assert.equal(calls.length, 2, "the answer is kept");
});

test("after a change of language no refusal stays in the old one: the page words what failed", async () => {
  const bridge = recordingBridge({
    sondrel_session: ({ language }) => ({ ...signedOut, message: language === "en" ? "Sign in to use the AI Assistant." : signedOut.message }),
    sondrel_login: () => { throw "Tên đăng nhập/email hoặc mật khẩu không đúng."; },
    sondrel_public_catalog: { signupEnabled: true, countries: ["VN"], regions: null, trial: null },
    sondrel_register: ({ form }) => {
      if (!form.termsVersion) throw { field: "terms", message: "Bạn cần đồng ý với Điều khoản sử dụng để tạo tài khoản." };
      return { expiresInSeconds: 600, resendAfterSeconds: 30 };
    },
  });
  const panel = createAccountPanel(bridge.invoke, { language: getLanguage, onSession() {}, clock: fakeClock() });
  const changeLanguage = async (code) => {
    setLanguage(code);
    translateDocument(document);
    panel.rerender();
    await panel.load(); // as the page does: the session's own words again
  };
  await panel.load();
  await byId("login-form").dispatch("submit");
  const message = byId("account-message");
  assert.equal(message.textContent, "Tên đăng nhập/email hoặc mật khẩu không đúng.");
  await changeLanguage("en");
  assert.equal(message.textContent, "Sign-in failed.");
  assert.match(message.className, /error/);
  assert.equal(byId("account-note").textContent, "Sign in to use the AI Assistant.");
  assert.equal(bridge.calls.filter(([c]) => c === "sondrel_login").length, 1, "a refused sign-in is never sent again");
  await changeLanguage("vi");
  assert.equal(message.textContent, "Tên đăng nhập/email hoặc mật khẩu không đúng.", "the program's words in their own language");

  await byId("signup-open").dispatch("click");
  const form = byId("signup-form");
  await form.dispatch("submit");
  await changeLanguage("en");
  assert.equal(byId("signup-error-terms").textContent, "This field was not accepted.");
  form.elements.terms.checked = true;
  form.elements.email.value = " ha@x.vn ";
  await form.dispatch("submit");
  assert.equal(byId("verify-info").textContent, "A 6-digit code was sent to ha@x.vn. It is valid for 10 minutes.");
  await changeLanguage("vi");
  assert.equal(byId("verify-info").textContent, "Đã gửi mã 6 chữ số tới ha@x.vn. Mã còn hiệu lực 10 phút.");
});
