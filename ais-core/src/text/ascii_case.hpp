// Case folding of the ASCII letters only, for protocol words (schemes,
// methods, country codes) whose case does not matter; every other byte,
// UTF-8 included, is kept as it is. Full Unicode lower-casing is in
// unicode_case/.
#pragma once

#include <string>
#include <string_view>

namespace sondrel {

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace sondrel
