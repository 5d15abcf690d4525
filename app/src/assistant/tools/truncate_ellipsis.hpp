// Cutting long texts (guide articles, notes, server messages) before they
// go to the AI model or into a one-line summary, so that every result stays
// bounded and the reader sees that something was cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sondrel {

// A text of more than `max_chars` Unicode scalar values becomes its first
// `max_chars` followed by "…" (U+2026); a shorter one is returned unchanged.
std::string truncate_ellipsis(std::string_view text, std::size_t max_chars);

}  // namespace sondrel
