// The interface language: the page sends a language code with each account,
// zone and assistant command, and every message those commands show comes
// in the language it names.
#pragma once

#include <optional>
#include <string_view>

namespace sondrel {

// Vietnamese is the default, for any code that names no other language.
enum class UiLanguage { vietnamese, english, thai, simplified_chinese, traditional_chinese };

// The code sent to the backend where a request carries the user's language:
// "vi", "en", "th", "zh-CN", "zh-TW".
std::string_view ui_language_code(UiLanguage language);

// Reads the page's code: white space around it is ignored, ASCII case too,
// and "_" counts as "-". "th…" is Thai, "en…" English, "zh…" Chinese, in
// Traditional characters when the code names tw, hant, hk or mo anywhere.
// Anything else, an absent code included, is Vietnamese.
UiLanguage ui_language_from_code(std::optional<std::string_view> code);

}  // namespace sondrel
