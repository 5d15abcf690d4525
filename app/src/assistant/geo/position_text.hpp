// A position as the assistant writes it for people at sea: degrees and
// decimal minutes with the hemisphere letter, as on a chart plotter
// (10°05.25'N 106°40.50'E).
//
// The numbers are written with std::to_chars: GTK sets the process locale
// from the user's environment, and under a Vietnamese locale printf and
// streams would write a decimal comma.
#pragma once

#include <string>

namespace sondrel {

// Never fails. Minutes that round to 60.00 carry into the degree (10.99995
// is 11°00.00'N). A coordinate that is not finite is written as "NaN", "inf"
// or "-inf" alone, without degree sign or hemisphere.
std::string format_position_dm(double lat, double lon);

}  // namespace sondrel
