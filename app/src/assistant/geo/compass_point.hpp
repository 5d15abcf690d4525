// The compass point of a bearing (N, NE, ... NW), named in the interface
// language for the texts the assistant shows next to distances.
#pragma once

#include <string_view>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// 0 = N, 1 = NE, ... 7 = NW: the 45° sector centred on the point, so 337.5
// up to 360 and 0 up to 22.5 (not included) are N. Any bearing is taken
// modulo 360; NaN and infinities give 0.
int compass_point_index(double bearing_deg);

// The name of the bearing's compass point: "N" ... "NW" in English, "Bắc"
// ... "Tây Bắc" in Vietnamese, and so on.
std::string_view bearing_name(UiLanguage language, double bearing_deg);

}  // namespace sondrel
