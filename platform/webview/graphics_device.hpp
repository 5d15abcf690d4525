// Whether the computer has a GPU that draws. WebKit composites the page with
// OpenGL; where no GPU is there (a server under Xvfb, a virtual machine, a
// container without /dev/dri) Mesa emulates GL on the CPU (llvmpipe), and
// compositing then costs more processor time and memory than painting the
// page directly into shared memory, which is what WebKit does with its
// hardware acceleration turned off. A GPU that can render shows up as a
// DRM render node; with one, WebKit keeps its own choice.
#pragma once

#include <filesystem>

namespace sondrel::webview {

// True when `dri_folder` holds a DRM render node (renderD128 and so on).
bool has_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace sondrel::webview
