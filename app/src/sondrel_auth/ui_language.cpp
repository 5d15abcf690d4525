/*
 * Maps between UiLanguage and language codes: reading a code is lenient and falls back to
 * Vietnamese, and writing one gives a fixed code for each language.
 */
#include "sondrel_auth/ui_language.hpp"

#include <string>

#include "text/unicode_text.hpp"

namespace sondrel {

std::string_view ui_language_code(UiLanguage language) {
    switch (language) {
        case UiLanguage::vietnamese:
            return "vi";
        case UiLanguage::english:
            return "en";
        case UiLanguage::thai:
            return "th";
        case UiLanguage::simplified_chinese:
            return "zh-CN";
        case UiLanguage::traditional_chinese:
            return "zh-TW";
    }
    // Reached only for a value outside the enum's named ones, such as one cast from an integer; it
    // gives the default.
    return "vi";
}

UiLanguage ui_language_from_code(std::optional<std::string_view> code) {
    const std::string_view trimmed = trim_white_space(code.value_or(""));
    std::string folded(trimmed);
    // Folding is ASCII only: upper-case letters are lowered and '_' becomes '-', so "ZH_Hant"
    // becomes "zh-hant".
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    // Any code shorter than two characters takes the default, including the empty code of an
    // absent value.
    if (folded.size() < 2) return UiLanguage::vietnamese;
    const std::string_view head = std::string_view(folded).substr(0, 2);
    if (head == "th") return UiLanguage::thai;
    if (head == "en") return UiLanguage::english;
    if (head == "zh") {
        // The marks are searched anywhere in the folded code, so "zh-tw" and "zh-hant-hk" are
        // Traditional while "zh-cn" is Simplified.
        for (const char* traditional_mark : {"tw", "hant", "hk", "mo"}) {
            if (folded.find(traditional_mark) != std::string::npos) return UiLanguage::traditional_chinese;
        }
        return UiLanguage::simplified_chinese;
    }
    return UiLanguage::vietnamese;
}

}  // namespace sondrel
