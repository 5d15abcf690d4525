// The window icon used where the desktop has no icon of the application's
// own: a 32 x 32 RGBA image, 8 bits per channel (4,096 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sondrel {

inline constexpr std::uint32_t kDefaultWindowIconSize = 32;

// Rows top to bottom, pixels left to right, R G B A.
std::span<const std::uint8_t, 4096> default_window_icon_rgba();

}  // namespace sondrel
