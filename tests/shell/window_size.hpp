// The window sizes the window tests are run at, and their names in test
// names and picture files ("1600x1000").
#pragma once

#include <string>

namespace sondrel::testing {

struct WindowSize {
    int width;
    int height;
};

inline std::string size_name(const WindowSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace sondrel::testing
