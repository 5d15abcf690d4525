/*
 * Keeps the messages shared by several commands, each handed as Vietnamese, English and Thai
 * literals to localized, which picks one by the UI language.
 */
#include "sondrel_auth/service_texts.hpp"

#include "sondrel_auth/localized_text.hpp"

namespace sondrel {

std::string unreachable_text(UiLanguage language) {
    return localized(language, "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.",
                     "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.",
                     "เชื่อมต่อเซิร์ฟเวอร์ Sondrel ไม่ได้ ตรวจสอบเครือข่าย (อินเทอร์เน็ต/VSAT) แล้วลองอีกครั้ง");
}

// Unlike unreachable_text, this says the server answered but the action failed.
std::string try_later_text(UiLanguage language) {
    return localized(language, "Không thực hiện được. Thử lại sau.", "That did not work. Try again later.",
                     "ทำรายการไม่สำเร็จ กรุณาลองใหม่ภายหลัง");
}

}  // namespace sondrel
