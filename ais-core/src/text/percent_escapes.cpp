/*
 * Decodes percent escapes into raw bytes in one pass: a '%' whose next two characters are hex
 * digits becomes high*16+low, so "%2F" gives byte 47 ('/').
 */
#include "text/percent_escapes.hpp"

#include "text/hex_digit.hpp"

namespace sondrel {

std::string percent_decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit_value(text[i + 1]);
            const int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                // Skipping past the digits means a decoded byte is never decoded again: "%252F"
                // gives "%2F".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

}  // namespace sondrel
