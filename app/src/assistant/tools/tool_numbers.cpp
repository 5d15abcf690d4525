/*
 * Formats tool-result values: rounds with std::round at a decimal scale, and writes absent or
 * non-finite values as JSON null.
 */
#include "assistant/tools/tool_numbers.hpp"

#include <cmath>

namespace sondrel {

double round_half_away(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // std::round takes halves away from zero.
    return std::round(value * scale) / scale;
}

nlohmann::json number_or_null(std::optional<double> value) {
    // An optional that holds NaN or infinity also becomes null, since JSON has no literal for
    // either.
    if (!value || !std::isfinite(*value)) return nullptr;
    return *value;
}

nlohmann::json text_or_null(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    return *value;
}

}  // namespace sondrel
