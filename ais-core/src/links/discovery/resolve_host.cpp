/*
 * Splits an extra host into a name and an optional port, then resolves the name with getaddrinfo.
 * Only its IPv4 addresses are kept, in the order returned, as host-order numbers. Any failure
 * leaves the address list empty but keeps the port.
 */
#include "links/discovery/resolve_host.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "links/discovery/ipv4_text.hpp"

namespace sondrel::links {

HostAndPort split_host_port(std::string_view text) {
    // The last ':' is used. "host:10110" gives "host" and 10110, "host:+80" gives 80, and
    // "host:abc" keeps the whole text as the name.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view port_text = text.substr(colon + 1);
        if (!port_text.empty() && port_text.front() == '+') port_text.remove_prefix(1);
        if (const auto port = parse_port_digits(port_text)) return {std::string(text.substr(0, colon)), *port};
    }
    return {std::string(text), std::nullopt};
}

ResolvedHost resolve_host(std::string_view text) {
    HostAndPort host = split_host_port(text);
    ResolvedHost resolved;
    resolved.port = host.port;

    // A name with a NUL inside would reach the resolver cut short.
    if (host.name.find('\0') != std::string::npos) return resolved;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    hints.ai_flags = AI_NUMERICSERV;
    // With AI_NUMERICSERV the service must be a decimal string, so no service lookup happens. With
    // no port, "0" is passed and only the addresses are used.
    const std::string service = std::to_string(host.port.value_or(0));
    addrinfo* list = nullptr;
    if (getaddrinfo(host.name.c_str(), service.c_str(), &hints, &list) != 0) return resolved;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        // IPv6 entries are skipped, so a name with only IPv6 addresses resolves to none.
        if (entry->ai_family != AF_INET) continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ai_addr, sizeof address);
        resolved.addresses.push_back(ntohl(address.sin_addr.s_addr));
    }
    freeaddrinfo(list);
    return resolved;
}

}  // namespace sondrel::links
