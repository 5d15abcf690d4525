#include "links/validate_sources.hpp"

#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "text/unicode_text.hpp"

namespace sondrel::links {
namespace {

// Keeps the first of equal elements, in order, and drops what `drop` refuses.
// Equal means equal numbers, or texts equal byte for byte. The elements seen
// are remembered in a hash set, so a file of a hundred thousand hosts is
// checked in one pass instead of comparing each with all kept before it;
// texts are remembered as views into `items`, which outlives the set.
template <class T, class Drop>
std::vector<T> first_of_each(const std::vector<T>& items, Drop drop) {
    using Seen = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;
    std::unordered_set<Seen> seen;
    seen.reserve(items.size());
    std::vector<T> kept;
    kept.reserve(items.size());
    for (const T& item : items) {
        if (drop(item) || !seen.insert(Seen(item)).second) continue;
        kept.push_back(item);
    }
    return kept;
}

// Trimmed; empty after trimming becomes absent.
std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool has_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_white_space(next_char(text, pos))) return true;
    }
    return false;
}

bool baud_in_range(std::uint32_t baud) { return baud >= min_baud && baud <= max_baud; }

// The name a message uses for a source: its label, else its id as given,
// else "mới" (new).
std::string display_name(const ManualSource& source) {
    if (source.label) return *source.label;
    if (!trim_white_space(source.id).empty()) return source.id;
    return "mới";
}

Status check_source(ManualSource& source) {
    const std::string name = display_name(source);
    const bool has_port = source.port && *source.port != 0;
    switch (source.kind) {
        case LinkKind::Udp:
            if (!has_port) return Error{"Nguồn UDP \"" + name + "\" cần số cổng từ 1 đến 65535"};
            break;
        case LinkKind::Tcp:
            if (!source.host || has_white_space(*source.host) || !has_port) {
                return Error{"Nguồn TCP \"" + name + "\" cần địa chỉ máy (host) và cổng"};
            }
            break;
        case LinkKind::Serial:
            if (!source.path) {
                return Error{"Nguồn serial \"" + name +
                             "\" cần đường dẫn cổng (ví dụ /dev/cu.usbserial-110 hoặc COM3)"};
            }
            if (source.baud && *source.baud != 0 && !baud_in_range(*source.baud)) {
                return Error{"Tốc độ baud " + std::to_string(*source.baud) + " không hợp lệ"};
            }
            break;
        case LinkKind::Gpsd:
            if (!source.host) source.host = default_gpsd_host;
            if (!has_port) source.port = default_gpsd_port;
            break;
    }
    return {};
}

std::string id_from_endpoint(const ManualSource& source) {
    const std::string port = source.port ? std::to_string(*source.port) : "0";
    switch (source.kind) {
        case LinkKind::Udp: return "udp:" + port;
        case LinkKind::Tcp: return "tcp:" + source.host.value_or("") + ":" + port;
        case LinkKind::Gpsd: return "gpsd:" + source.host.value_or("") + ":" + port;
        case LinkKind::Serial: return "serial:" + source.path.value_or("");
    }
    return {};
}

}  // namespace

Result<LinksConfig> validate_sources(LinksConfig config) {
    const auto zero = [](std::uint16_t port) { return port == 0; };
    config.udp_ports = first_of_each(config.udp_ports, zero);
    config.tcp_ports = first_of_each(config.tcp_ports, zero);
    config.serial_bauds =
        first_of_each(config.serial_bauds, [](std::uint32_t baud) { return !baud_in_range(baud); });
    if (config.serial_bauds.empty()) config.serial_bauds = links_config_default().serial_bauds;

    std::vector<std::string> hosts;
    for (const std::string& host : config.extra_hosts) hosts.emplace_back(trim_white_space(host));
    config.extra_hosts = first_of_each(hosts, [](const std::string& host) { return host.empty(); });

    for (ManualSource& source : config.sources) {
        source.host = trimmed_text(source.host);
        source.path = trimmed_text(source.path);
        source.label = trimmed_text(source.label);
        if (Status checked = check_source(source); !checked) return std::move(checked).take_error();
        source.id = std::string(trim_white_space(source.id));
        if (source.id.empty()) source.id = id_from_endpoint(source);
    }
    return config;
}

}  // namespace sondrel::links
