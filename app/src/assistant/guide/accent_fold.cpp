#include "assistant/guide/accent_fold.hpp"

#include <array>
#include <cstddef>

#include "text/unicode_text.hpp"
#include "unicode_case/lower_case.hpp"

namespace sondrel {
namespace {

// The precomposed lower-case Vietnamese letters and their base letters.
// Capitals never reach the table: the text is lower-cased first.
struct FoldRow {
    char base;
    std::string_view letters;  // UTF-8
};
constexpr FoldRow kFoldRows[] = {
    {'a', "àáảãạăằắẳẵặâầấẩẫậ"},
    {'e', "èéẻẽẹêềếểễệ"},
    {'i', "ìíỉĩị"},
    {'o', "òóỏõọôồốổỗộơờớởỡợ"},
    {'u', "ùúủũụưừứửữự"},
    {'y', "ỳýỷỹỵ"},
    {'d', "đ"},
};

// Every letter of the table lies below U+1F00, so a flat table indexed by
// code point answers in one look-up (0 = not a folded letter).
constexpr char32_t kTableSize = 0x1F00;

const std::array<char, kTableSize>& fold_table() {
    static const std::array<char, kTableSize> table = [] {
        std::array<char, kTableSize> built{};
        for (const FoldRow& row : kFoldRows) {
            for (std::size_t pos = 0; pos < row.letters.size();) {
                built[next_char(row.letters, pos)] = row.base;
            }
        }
        return built;
    }();
    return table;
}

bool is_combining_diacritic(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

std::string fold_to_ascii(std::string_view text) {
    const std::string lower = lower_case_unicode(text);
    const auto& table = fold_table();
    std::string out;
    out.reserve(lower.size());
    const std::string_view view = lower;
    for (std::size_t pos = 0; pos < view.size();) {
        if (static_cast<unsigned char>(view[pos]) < 0x80) {
            out.push_back(view[pos++]);
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = next_char(view, pos);
        if (is_combining_diacritic(c)) continue;
        if (c < kTableSize && table[c] != 0) {
            out.push_back(table[c]);
        } else {
            out.append(view.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace sondrel
