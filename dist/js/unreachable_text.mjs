// The program's words when the maker's service cannot be reached (a
// question to the assistant, a request for the saved zones), as it writes
// them for each language code, the Chinese ones included.
export const UNREACHABLE = {
  vi: "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.",
  en: "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.",
  th: "เชื่อมต่อเซิร์ฟเวอร์ Sondrel ไม่ได้ ตรวจสอบเครือข่าย (อินเทอร์เน็ต/VSAT) แล้วลองอีกครั้ง",
  "zh-CN": "连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。",
  "zh-TW": "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。",
};

const WORDINGS = new Set(Object.values(UNREACHABLE));

export function isUnreachableText(text) {
  return WORDINGS.has(text);
}
