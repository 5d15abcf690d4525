// Full Unicode lower-casing, the one way this program lower-cases text that
// people wrote (guide search, spot search, the check of server messages).
//
// ASCII lower-casing misses Vietnamese capitals (Đ, Ư, Ấ) and every other
// script; the C library's towlower follows the process locale, which GTK sets
// from the user's environment. ICU's case mapping with the root locale gives
// the same answer everywhere, including the mappings that change the length
// of a text (the dotted capital I becomes "i" followed by U+0307).
#pragma once

#include <string>
#include <string_view>

namespace sondrel {

// The lower-case form of UTF-8 text under the full Unicode rules of the root
// locale (no Turkish or Lithuanian special cases). Ill-formed bytes are
// passed through unchanged.
std::string lower_case_unicode(std::string_view text);

}  // namespace sondrel
