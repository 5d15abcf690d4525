// The one-line summaries on the assistant's tool chips. Most come as three
// literals through `localized`, but the tools that count or name things
// have a form of their own for each of the five interface languages, since
// the Chinese word order puts the numbers elsewhere ("20 海里 内有 3 艘船").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct FiveLanguageText {
    std::string_view vietnamese;
    std::string_view english;
    std::string_view thai;
    std::string_view simplified_chinese;
    std::string_view traditional_chinese;
};

std::string_view pick_language(UiLanguage language, const FiveLanguageText& texts);

// Replaces each "{}" of `format`, left to right, with the next value; a "{}"
// without a value left is kept as it is.
std::string fill_placeholders(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace sondrel
