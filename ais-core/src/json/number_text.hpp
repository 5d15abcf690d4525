// Decimal texts of doubles. Both forms use the shortest digits that read
// back as the same double, so that a value shown in a message or an error is
// the value the user typed, never a rounding artefact like 90.50000000000001.
#pragma once

#include <string>

namespace sondrel::json {

// Plain decimal, never in exponent form, without fraction digits when the
// value is whole: -0.5, 91, 181.25, 0.0000001, 100000000000000000000.
// Non-finite values are written as NaN, inf and -inf.
std::string plain_number_text(double value);

// The form that JSON readers conventionally use to describe a float: a whole
// value keeps ".0" (5.0), and very large or small magnitudes use an exponent
// (1e20, 1.5e-7).
std::string float_number_text(double value);

}  // namespace sondrel::json
