/*
 * Repairs the text to valid UTF-8, then walks it one Unicode scalar at a time, keeping the pieces
 * between white space and counting every kept character toward the bound.
 */
#include "assistant/context/clean_text.hpp"

#include "text/unicode_text.hpp"

namespace sondrel {

std::string clean_text(std::string_view text, std::size_t max_chars) {
    const std::string valid = utf8_lossy(text);
    std::string out;
    std::size_t chars = 0;
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < valid.size() && chars < max_chars) {
        const std::size_t start = pos;
        const char32_t c = next_char(valid, pos);
        // A space is owed only once something was written, so leading white space vanishes; it is
        // written only before the next kept character, so trailing white space never shows.
        if (is_white_space(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) {
            out.push_back(' ');
            ++chars;
            pending_space = false;
            if (chars == max_chars) break;
        }
        out.append(valid, start, pos - start);
        ++chars;
    }
    return out;
}

}  // namespace sondrel
