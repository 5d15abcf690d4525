// Messages that several account, zone and sign-up commands share, so that
// each is written once in its three literals (and its Chinese row is found
// by the same English bytes everywhere).
#pragma once

#include <string>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and
// try again." and its translations.
std::string unreachable_text(UiLanguage language);

// "That did not work. Try again later." and its translations.
std::string try_later_text(UiLanguage language);

}  // namespace sondrel
