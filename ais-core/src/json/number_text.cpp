/*
 * Turns a double into decimal text from the shortest digits that read back as the same double.
 * `std::to_chars` in scientific form supplies those digits, which are split into a digit string
 * and a decimal-point position. They are then laid out plainly, or, in `float_number_text`, with
 * an exponent outside a fixed range. Non-finite values and zeros are handled first, because
 * `shortest_digits` expects a finite non-zero magnitude.
 */
#include "json/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sondrel::json {
namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and the
// decimal exponent of its first digit: value = 0.d1d2d3... * 10^point.
struct Digits {
    std::string digits;
    int point = 0;
};

Digits shortest_digits(double magnitude) {
    char buffer[64];
    // Scientific form without a precision gives the shortest round-trip text, e.g. 181.25 gives
    // "1.8125e+02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    Digits out;
    for (char c : text.substr(0, e)) {
        if (c != '.') out.digits.push_back(c);
    }
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    // Scientific form puts the point after the first digit, while Digits puts it before, hence the
    // +1. For example "1.8125e+02" gives digits "18125" and point 3.
    out.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    return out;
}

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

// Lays digits out without an exponent.
std::string plain_layout(const Digits& d) {
    std::string out;
    const int count = static_cast<int>(d.digits.size());
    // For example 1e-7 gives digits "1" and point -6, so the result is "0." followed by six zeros
    // and "1".
    if (d.point <= 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(-d.point), '0');
        out += d.digits;
    } else if (d.point >= count) {
        out = d.digits;
        out.append(static_cast<std::size_t>(d.point - count), '0');
    } else {
        out = d.digits.substr(0, static_cast<std::size_t>(d.point));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(d.point));
    }
    return out;
}

}  // namespace

std::string plain_number_text(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    // Zero has no digits to take, and signbit keeps the sign of negative zero.
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::string out = value < 0 ? "-" : "";
    return out + plain_layout(shortest_digits(std::fabs(value)));
}

std::string float_number_text(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    std::string out = value < 0 ? "-" : "";
    const Digits d = shortest_digits(std::fabs(value));
    const int count = static_cast<int>(d.digits.size());
    // Points -4 through 16 are laid out plainly. For example 5.0 has point 1 and count 1, so it
    // gives "5" plus ".0", while 1.5e-7 has point -6 and goes to exponent form.
    if (d.point > -5 && d.point <= 16) {
        out += plain_layout(d);
        if (d.point >= count) out += ".0";
        return out;
    }
    out += d.digits.substr(0, 1);
    if (count > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    // The exponent has no plus sign or padding, e.g. point -6 gives "e-7" and point 21 gives
    // "e20".
    out += std::to_string(d.point - 1);
    return out;
}

}  // namespace sondrel::json
