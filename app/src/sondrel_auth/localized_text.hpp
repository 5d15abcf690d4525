// Messages in the interface language. A message is written where it is used
// as three literals, Vietnamese, English and Thai, and localized picks one.
// The two Chinese languages have no literals of their own: their texts come
// from one fixed table keyed by the English literal, byte for byte, and an
// English literal without a row is shown in English.
#pragma once

#include <string>
#include <string_view>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

std::string localized(UiLanguage language, std::string_view vietnamese, std::string_view english,
                      std::string_view thai);

// The Simplified (traditional = false) or Traditional Chinese text of an
// English message, or the English text itself when the table has no row.
std::string chinese_for_english(std::string_view english, bool traditional);

}  // namespace sondrel
