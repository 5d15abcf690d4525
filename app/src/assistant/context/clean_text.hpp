// Texts from the page or the model put into one line for the AI model or a
// tool chip: runs of white space (line breaks included) become one space,
// the ends are trimmed, and the length is bounded in characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sondrel {

// The pieces between runs of Unicode white space joined with one space, cut
// to the first `max_chars` Unicode scalar values (no ellipsis).
std::string clean_text(std::string_view text, std::size_t max_chars);

}  // namespace sondrel
