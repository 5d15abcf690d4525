#include "assistant/geo/fixed_text.hpp"

#include <charconv>

namespace sondrel {

std::string fixed_text(double value, int decimals) {
    // The largest double has 309 whole digits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace sondrel
