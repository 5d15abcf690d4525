// The program asks the skipper to sign in before the assistant can be used
// (the session's note, the assistant's status, a question sent while signed
// out), in Vietnamese, English or Thai; its Chinese table lacks the
// sentence, so the Chinese page would read it in English. The page knows
// the sentence and words it itself, in its own language, as it words the
// zones' sign-in prompt; any other message of the program stays as written.
import { t } from "./i18n.mjs";

// The program's three wordings, exactly as it writes them.
const PROGRAM_WORDINGS = new Set([
  "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
  "Sign in to your Sondrel account to use the AI Assistant.",
  "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI",
]);

export function isAssistantSignInPrompt(text) {
  return PROGRAM_WORDINGS.has(text);
}

// A message of the program as the page shows it: the sign-in prompt as a
// maker of the page's own words (it follows a change of language), any
// other text as it is.
export function assistantMessage(text) {
  return isAssistantSignInPrompt(text) ? () => t("assistant.signIn") : text;
}
