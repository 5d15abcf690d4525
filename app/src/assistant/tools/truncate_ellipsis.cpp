/*
 * Cuts a text to a count of characters with cut_chars and adds an ellipsis only when something was
 * actually dropped.
 */
#include "assistant/tools/truncate_ellipsis.hpp"

#include "text/unicode_text.hpp"

namespace sondrel {

std::string truncate_ellipsis(std::string_view text, std::size_t max_chars) {
    const std::string_view head = cut_chars(text, max_chars);
    // Equal byte length means cut_chars kept everything, so a text of exactly max_chars characters
    // gets no ellipsis.
    if (head.size() == text.size()) return std::string(text);
    std::string out(head);
    out += "\u2026";
    return out;
}

}  // namespace sondrel
