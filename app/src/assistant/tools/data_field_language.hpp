// The data server writes its texts once per language, in fields named with a
// language suffix ("name_vi", "headline_th", a disclaimer's "en"). It has
// Vietnamese, Thai and English only, so both Chinese languages read the
// English field.
#pragma once

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// "vi", "th", or "en" for English and both Chinese languages.
inline const char* data_field_suffix(UiLanguage language) {
    switch (language) {
        case UiLanguage::vietnamese: return "vi";
        case UiLanguage::thai: return "th";
        default: return "en";
    }
}

}  // namespace sondrel
