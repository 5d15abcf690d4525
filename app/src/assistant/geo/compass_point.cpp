#include "assistant/geo/compass_point.hpp"

#include <array>
#include <cmath>

namespace sondrel {
namespace {

using CompassNames = std::array<std::string_view, 8>;  // N, NE, E, SE, S, SW, W, NW

constexpr CompassNames kVietnamese = {"Bắc", "Đông Bắc", "Đông", "Đông Nam", "Nam", "Tây Nam", "Tây", "Tây Bắc"};
constexpr CompassNames kEnglish = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr CompassNames kThai = {"เหนือ", "ตะวันออกเฉียงเหนือ", "ตะวันออก", "ตะวันออกเฉียงใต้",
                                "ใต้", "ตะวันตกเฉียงใต้", "ตะวันตก", "ตะวันตกเฉียงเหนือ"};
constexpr CompassNames kSimplifiedChinese = {"北", "东北", "东", "东南", "南", "西南", "西", "西北"};
constexpr CompassNames kTraditionalChinese = {"北", "東北", "東", "東南", "南", "西南", "西", "西北"};

const CompassNames& compass_names(UiLanguage language) {
    switch (language) {
        case UiLanguage::english: return kEnglish;
        case UiLanguage::thai: return kThai;
        case UiLanguage::simplified_chinese: return kSimplifiedChinese;
        case UiLanguage::traditional_chinese: return kTraditionalChinese;
        case UiLanguage::vietnamese: break;
    }
    return kVietnamese;
}

}  // namespace

int compass_point_index(double bearing_deg) {
    const double sector = (std::fmod(bearing_deg, 360.0) + 22.5) / 45.0;
    // fmod keeps the sign, so a negative bearing can give a negative sector;
    // it counts as 0, as does NaN (from NaN or an infinite bearing). The
    // sector is now below 8.5, safe to convert.
    if (!(sector > 0.0)) return 0;
    return static_cast<int>(sector) & 7;
}

std::string_view bearing_name(UiLanguage language, double bearing_deg) {
    return compass_names(language)[static_cast<std::size_t>(compass_point_index(bearing_deg))];
}

}  // namespace sondrel
