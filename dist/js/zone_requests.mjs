// The account's saved fishing zones as the page asks for them: through
// sondrel_api on "/api/v1/fishing-zones" (list, create, archive), which
// hands back the service's status and body unchanged, or status 401 when
// nobody is signed in and 503 with the error code "unreachable" when the
// service cannot be reached. This module builds those requests and reads
// their answers into what the skipper is told.
//
// The refusals are worded as the program words zone errors everywhere
// else (the assistant's zone tools): by the service's error code, else its
// own message, else its status, with the program's words in Vietnamese,
// English and Thai. The program has no Chinese words for most of them (it
// shows those in English); the page has its own, so that every refusal
// reads in the page's language.

import { UNREACHABLE } from "./unreachable_text.mjs";

export const ZONES_PATH = "/api/v1/fishing-zones";
// Points of the closed ring sent (the first point repeated at its end).
export const MAX_ZONE_POINTS = 1000;
const MAX_ZONE_NAME_CHARS = 128;

const SIGNED_OUT = {
  vi: "Đăng nhập tài khoản Sondrel để dùng vùng đánh bắt đã lưu.",
  en: "Sign in to your Sondrel account to use saved fishing zones.",
  th: "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้เขตทำประมงที่บันทึกไว้",
  "zh-CN": "登录 Sondrel 账户后才能使用已保存的渔区。",
  "zh-TW": "登入 Sondrel 帳戶後才能使用已儲存的漁區。",
};
const INVALID_ID = {
  vi: "Mã vùng không hợp lệ.",
  en: "Invalid zone id.",
  th: "รหัสเขตไม่ถูกต้อง",
  "zh-CN": "渔区编号无效。",
  "zh-TW": "漁區編號無效。",
};
const SERVER_ERROR = {
  vi: "Máy chủ Sondrel trả lỗi",
  en: "Sondrel server error",
  th: "เซิร์ฟเวอร์ Sondrel แจ้งข้อผิดพลาด",
  "zh-CN": "Sondrel 服务器报错",
  "zh-TW": "Sondrel 伺服器報錯",
};
const INVALID_POLYGON = {
  vi: "Vùng chưa hợp lệ: cần ít nhất 3 điểm và khép kín.",
  en: "The zone is not valid: it needs at least 3 points and must be closed.",
  th: "เขตไม่ถูกต้อง: ต้องมีอย่างน้อย 3 จุดและปิดรูป",
  "zh-CN": "渔区无效：至少需要 3 个点，并且必须闭合。",
  "zh-TW": "漁區無效：至少需要 3 個點，並且必須閉合。",
};
// The service's error codes, compared exactly.
const REFUSALS = {
  zone_not_found: {
    vi: "Không tìm thấy vùng này (có thể đã bị xoá).",
    en: "This zone was not found (it may have been removed).",
    th: "ไม่พบเขตนี้ (อาจถูกลบแล้ว)",
    "zh-CN": "找不到这个渔区（可能已被删除）。",
    "zh-TW": "找不到這個漁區（可能已被刪除）。",
  },
  polygon_too_large: {
    vi: "Vùng vẽ quá lớn so với giới hạn cho phép. Vẽ vùng nhỏ hơn.",
    en: "The zone is larger than allowed. Draw a smaller zone.",
    th: "เขตที่วาดใหญ่เกินกว่าที่กำหนด กรุณาวาดเขตให้เล็กลง",
    "zh-CN": "渔区超出允许的大小。请画小一些的渔区。",
    "zh-TW": "漁區超出允許的大小。請畫小一點的漁區。",
  },
  zone_limit_reached: {
    vi: "Tài khoản đã có số vùng tối đa được phép. Xoá bớt một vùng rồi lưu lại.",
    en: "This account already has the maximum number of zones. Remove one, then save again.",
    th: "บัญชีนี้มีจำนวนเขตครบตามที่กำหนดแล้ว ลบออกหนึ่งเขตแล้วบันทึกอีกครั้ง",
    "zh-CN": "这个账户的渔区已达上限。请先删除一个，再重新保存。",
    "zh-TW": "這個帳戶的漁區已達上限。請先刪除一個，再重新儲存。",
  },
  polygon_not_closed: INVALID_POLYGON,
  polygon_too_few_points: INVALID_POLYGON,
  polygon_invalid_coordinates: INVALID_POLYGON,
  outside_allowed_area: {
    vi: "Vùng này nằm ngoài vùng biển của tài khoản. Vẽ lại vùng bên trong vùng biển của bạn.",
    en: "This zone is outside your account's sea area. Draw it inside your sea area.",
    th: "เขตนี้อยู่นอกพื้นที่ทะเลของบัญชีคุณ วาดเขตใหม่ภายในพื้นที่ทะเลของคุณ",
    "zh-CN": "这个渔区在你账户的海域之外。请在你的海域内画渔区。",
    "zh-TW": "這個漁區在你帳戶的海域之外。請在你的海域內畫漁區。",
  },
  password_change_required: {
    vi: "Cần đổi mật khẩu trước (mở Kết nối Trợ lý AI).",
    en: "Change your password first (open AI Assistant connection).",
    th: "ต้องเปลี่ยนรหัสผ่านก่อน (เปิดการเชื่อมต่อผู้ช่วย AI)",
    "zh-CN": "请先修改密码（打开 AI 助手连接）。",
    "zh-TW": "請先變更密碼（開啟 AI 助理連線）。",
  },
};

function worded(texts, language) {
  return Object.prototype.hasOwnProperty.call(texts, language) ? texts[language] : texts.en;
}

// A zone id the service gives: 1 to 40 ASCII letters, digits, "-" or "_".
// Nothing else may become part of the path.
export function isValidZoneId(id) {
  return /^[A-Za-z0-9_-]{1,40}$/.test(id);
}

export function zonesListArgs(language) {
  return { method: "GET", path: ZONES_PATH, language };
}

// The zone drawn on the map ([lat, lon] points) as the service takes it: a
// closed ring of [lon, lat] pairs and the name, trimmed and cut to 128
// characters. { problem } names the page text of a drawing that cannot be
// sent: fewer than 3 points, or more than the service takes.
export function zoneCreateArgs(name, points, language) {
  if (points.length < 3) return { problem: "zones.needThree" };
  if (points.length + 1 > MAX_ZONE_POINTS) return { problem: "zones.tooMany" };
  const coordinates = points.map(([lat, lon]) => [lon, lat]);
  coordinates.push(coordinates[0].slice());
  const cut = Array.from(String(name).trim()).slice(0, MAX_ZONE_NAME_CHARS).join("");
  return { args: { method: "POST", path: ZONES_PATH, body: { name: cut, coordinates }, language } };
}

// Null for an id that cannot be sent (see isValidZoneId).
export function zoneArchiveArgs(id, language) {
  const text = String(id);
  return isValidZoneId(text) ? { method: "DELETE", path: ZONES_PATH + "/" + text, language } : null;
}

export function invalidZoneIdText(language) {
  return worded(INVALID_ID, language);
}

// A refusal of the service in words: its error code's text, else its own
// message, else the label and the status.
export function zoneRefusalText(status, body, language) {
  if (body && typeof body === "object" && !Array.isArray(body)) {
    const code = body.errorCode;
    if (typeof code === "string" && Object.prototype.hasOwnProperty.call(REFUSALS, code)) {
      return worded(REFUSALS[code], language);
    }
    if (typeof body.message === "string" && body.message) return body.message;
  }
  return worded(SERVER_ERROR, language) + " " + status;
}

function isUnreachable(answer) {
  return answer.status === 503 && answer.json && answer.json.errorCode === "unreachable";
}

function isAnswer(answer) {
  return Boolean(answer) && typeof answer === "object" && typeof answer.status === "number";
}

// The answer to the list: { signedIn: true, zones }, { signedIn: false },
// or { failure: text }. Only status 200 is a list; one without a "result"
// array is an empty list.
export function readZoneList(answer, language) {
  if (!isAnswer(answer)) return { failure: worded(SERVER_ERROR, language) };
  if (answer.status === 401) return { signedIn: false };
  if (isUnreachable(answer)) return { failure: worded(UNREACHABLE, language) };
  if (answer.status !== 200) return { failure: zoneRefusalText(answer.status, answer.json, language) };
  const result = answer.json && typeof answer.json === "object" ? answer.json.result : null;
  return { signedIn: true, zones: Array.isArray(result) ? result : [] };
}

// The answer to a creation or an archiving: null when the service took it
// (any 2xx status), else the text that says why not.
export function zoneChangeFailure(answer, language) {
  if (!isAnswer(answer)) return worded(SERVER_ERROR, language);
  if (answer.status >= 200 && answer.status <= 299) return null;
  if (answer.status === 401) return worded(SIGNED_OUT, language);
  if (isUnreachable(answer)) return worded(UNREACHABLE, language);
  return zoneRefusalText(answer.status, answer.json, language);
}
