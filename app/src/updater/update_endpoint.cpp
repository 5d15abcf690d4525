/*
 * Builds the update service's address from the backend base, fills its placeholders for this build
 * with the running version percent-encoded, and names the platform keys an answer is searched by.
 */
#include "updater/update_endpoint.hpp"

#include <utility>

namespace sondrel::updater {
namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not scanned
// again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::string update_endpoint_template(std::string_view backend_base) {
    while (!backend_base.empty() && backend_base.back() == '/') backend_base.remove_suffix(1);
    return std::string(backend_base) +
           "/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}?bundle_type={{bundle_type}}&channel=" +
           std::string(kUpdateChannel);
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            // The high and low four bits index kHex: '+' is 0x2B and becomes "%2B", so "1.2.3+b"
            // encodes as "1.2.3%2Bb"; each byte of a multi-byte character is encoded separately.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string fill_endpoint_placeholders(std::string_view endpoint, std::string_view current_version) {
    // Only the running version is encoded; the build constants are inserted as they are.
    const std::pair<std::string_view, std::string> values[] = {
        {"current_version", percent_encode(current_version)},
        {"target", std::string(kUpdateTarget)},
        {"arch", std::string(kUpdateArch)},
        {"bundle_type", std::string(kUpdateBundleType)},
    };
    std::string filled(endpoint);
    for (const auto& [name, value] : values) {
        replace_all(filled, "%7B%7B" + std::string(name) + "%7D%7D", value);
        replace_all(filled, "{{" + std::string(name) + "}}", value);
    }
    return filled;
}

std::array<std::string, 2> platform_keys() {
    const std::string os_arch = std::string(kUpdateTarget) + "-" + std::string(kUpdateArch);
    // On x86_64 this gives {"linux-x86_64-app", "linux-x86_64"}.
    return {os_arch + "-" + std::string(kUpdateBundleType), os_arch};
}

}  // namespace sondrel::updater
