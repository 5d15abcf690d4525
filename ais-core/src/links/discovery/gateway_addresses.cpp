/*
 * Finds the default gateways of the interfaces that are up. The /proc/net/route text is parsed
 * into default routes, the interface names come from getifaddrs, and the gateways of routes whose
 * interface is in that list are returned, sorted and without duplicates. Parsing and filtering are
 * pure functions of their inputs, and only gateway_addresses and up_non_loopback_interfaces touch
 * the system. Either read failing gives no gateways.
 */
#include "links/discovery/gateway_addresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>

#include <algorithm>
#include <charconv>

#include "links/durable_file.hpp"

namespace sondrel::links {
namespace {

// Splits on runs of spaces and tabs, so leading, trailing and repeated separators give no empty
// fields: " a\t\tb " gives "a" and "b".
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

// from_chars must consume the whole field. "1x" stops at 'x' and fails, "0x1" stops at 'x' too,
// and a value over 32 bits is out of range and fails.
bool parse_hex(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<DefaultRoute> parse_default_routes(std::string_view route_table) {
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    // The kernel prints each address as the 32-bit word it holds in network
    // byte order, so the word's bytes read back to front on this machine.
    std::vector<DefaultRoute> routes;
    // The first line is the column header and is skipped whatever it holds.
    bool header = true;
    while (!route_table.empty()) {
        const std::size_t end = route_table.find('\n');
        const std::string_view line = route_table.substr(0, end);
        // With no final newline, the last line is the rest of the text, so all of it is removed
        // and the loop ends.
        route_table.remove_prefix(end == std::string_view::npos ? route_table.size() : end + 1);
        if (header) {
            header = false;
            continue;
        }
        const auto fields = split_fields(line);
        std::uint32_t destination = 0, gateway = 0, flags = 0, mask = 0;
        // A line with fewer than eight fields or a field that is not hex is skipped, and parsing
        // goes on with the next line.
        if (fields.size() < 8 || !parse_hex(fields[1], destination) || !parse_hex(fields[2], gateway) ||
            !parse_hex(fields[3], flags) || !parse_hex(fields[7], mask)) {
            continue;
        }
        // Only a default route counts: destination and mask both 0 and a gateway that is not 0.
        if (destination != 0 || mask != 0 || gateway == 0) continue;
        // The route must also be up and go through a gateway. Flags 0003 set both RTF_UP (1) and
        // RTF_GATEWAY (2) and pass; flags 0001 alone fail.
        if ((flags & RTF_UP) == 0 || (flags & RTF_GATEWAY) == 0) continue;
        // ntohl gives the a<<24 | b<<16 | c<<8 | d form of Ipv4Address whatever this machine's
        // byte order is.
        routes.push_back(DefaultRoute{std::string(fields[0]), ntohl(gateway)});
    }
    return routes;
}

std::vector<Ipv4Address> gateways_of_interfaces(const std::vector<DefaultRoute>& routes,
                                                const std::vector<std::string>& up_interfaces) {
    std::vector<Ipv4Address> gateways;
    for (const DefaultRoute& route : routes) {
        if (std::find(up_interfaces.begin(), up_interfaces.end(), route.interface) != up_interfaces.end()) {
            gateways.push_back(route.gateway);
        }
    }
    // unique removes only adjacent duplicates, so the sort must come first. Two interfaces behind
    // the same router then give one entry.
    std::sort(gateways.begin(), gateways.end());
    gateways.erase(std::unique(gateways.begin(), gateways.end()), gateways.end());
    return gateways;
}

std::vector<std::string> up_non_loopback_interfaces() {
    std::vector<std::string> names;
    ifaddrs* list = nullptr;
    // If getifaddrs fails, no names are returned, and with them no gateways.
    if (::getifaddrs(&list) != 0) return names;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        // getifaddrs lists an interface once per address, so a name is added only the first time
        // it appears.
        if (std::find(names.begin(), names.end(), entry->ifa_name) == names.end()) {
            names.emplace_back(entry->ifa_name);
        }
    }
    ::freeifaddrs(list);
    return names;
}

std::vector<Ipv4Address> gateway_addresses() {
    const FileRead table = read_whole_file("/proc/net/route");
    // Any read error, such as a missing /proc, gives no gateways.
    if (table.error != 0) return {};
    return gateways_of_interfaces(parse_default_routes(table.bytes), up_non_loopback_interfaces());
}

}  // namespace sondrel::links
