// Whether a GPU is there is read from the DRM device folder: only a render
// node counts, not a display-only card or a folder that is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "webview/graphics_device.hpp"

namespace sondrel::webview {
namespace {

TEST(GraphicsDeviceTest, OnlyARenderNodeCountsAsAGpu) {
    testing::TempDir dri;
    EXPECT_FALSE(has_render_node(dri.path() / "missing"));
    EXPECT_FALSE(has_render_node(dri.path()));
    std::ofstream(dri.file("card0"));  // a display without rendering (simpledrm)
    std::filesystem::create_directory(dri.path() / "by-path");
    EXPECT_FALSE(has_render_node(dri.path()));
    std::ofstream(dri.file("renderD128"));
    EXPECT_TRUE(has_render_node(dri.path()));
}

}  // namespace
}  // namespace sondrel::webview
