/*
 * Picks one of five translations by interface language and fills the "{}" slots of a chip summary,
 * so a format can put the count and radius in whatever order its language needs.
 */
#include "assistant/tools/summary_text.hpp"

namespace sondrel {

// Vietnamese is the fall-through. Any value that matches no earlier case returns texts.vietnamese,
// and that includes vietnamese itself and any out-of-range enum value.
std::string_view pick_language(UiLanguage language, const FiveLanguageText& texts) {
    switch (language) {
        case UiLanguage::english: return texts.english;
        case UiLanguage::thai: return texts.thai;
        case UiLanguage::simplified_chinese: return texts.simplified_chinese;
        case UiLanguage::traditional_chinese: return texts.traditional_chinese;
        case UiLanguage::vietnamese: break;
    }
    return texts.vietnamese;
}

// Example: "{} vessels within {} {}" with {"3", "20", "nm"} gives "3 vessels within 20 nm".
// Surplus values are ignored.
std::string fill_placeholders(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t found = format.find("{}", pos);
        // Once no "{}" is left or the values run out, the rest of the format is copied verbatim
        // and the loop ends.
        if (found == std::string_view::npos || next == values.end()) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, found - pos));
        out.append(*next++);
        pos = found + 2;
    }
    return out;
}

}  // namespace sondrel
