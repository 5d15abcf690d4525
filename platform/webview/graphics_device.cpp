/*
 * Looks for a DRM render node by file name alone in the given folder.
 */
#include "webview/graphics_device.hpp"

#include <string>
#include <system_error>

namespace sondrel::webview {

bool has_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(dri_folder, error);
    // A missing or unreadable folder counts as having no render node.
    if (error) return false;
    for (const auto& entry : entries) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace sondrel::webview
