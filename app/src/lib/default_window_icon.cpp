// The default window icon, drawn at compile time so that the executable
// carries it as constant data: a sea-blue disc with a white sail above a
// lighter wave line, on a transparent ground.
#include "lib/default_window_icon.hpp"

namespace sondrel {
namespace {

constexpr int kSize = static_cast<int>(kDefaultWindowIconSize);

struct Pixel {
    std::uint8_t r, g, b, a;
};

constexpr Pixel pixel_at(int x, int y) {
    // Pixel centres, so the disc is symmetric.
    const int dx2 = 2 * x + 1 - kSize;  // doubled offsets from the centre
    const int dy2 = 2 * y + 1 - kSize;
    const int r2 = kSize - 2;           // doubled radius: 15 px
    if (dx2 * dx2 + dy2 * dy2 > r2 * r2) return {0, 0, 0, 0};

    // Sail: a right triangle with its mast at x = 16, from y = 6 to y = 20.
    if (y >= 6 && y <= 20 && x >= 16 - (y - 6) * 9 / 14 && x < 16) return {255, 255, 255, 255};
    // Hull: a band narrowing at the bottom.
    if (y >= 21 && y <= 23 && x >= 8 + (y - 21) && x <= 23 - (y - 21)) return {240, 244, 248, 255};
    // Wave line under the hull.
    if (y == 25 && (x / 3) % 2 == 0) return {120, 200, 230, 255};
    return {14, 74, 124, 255};
}

constexpr std::array<std::uint8_t, 4096> draw_icon() {
    std::array<std::uint8_t, 4096> rgba{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Pixel p = pixel_at(x, y);
            const auto at = static_cast<std::size_t>((y * kSize + x) * 4);
            rgba[at] = p.r;
            rgba[at + 1] = p.g;
            rgba[at + 2] = p.b;
            rgba[at + 3] = p.a;
        }
    }
    return rgba;
}

constexpr std::array<std::uint8_t, 4096> kIcon = draw_icon();

}  // namespace

std::span<const std::uint8_t, 4096> default_window_icon_rgba() { return kIcon; }

}  // namespace sondrel
