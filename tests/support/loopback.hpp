// Loopback addresses for tests and benchmarks that talk to themselves over
// real sockets. Nothing here ever names an address off this machine.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace sondrel::testing {

inline sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Binds `fd` to loopback on `port` (0: one the system picks) and returns
// the port it got, or 0 when binding failed.
inline std::uint16_t bind_loopback(int fd, std::uint16_t port = 0) {
    sockaddr_in address = loopback_address(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A port of the given socket type that was free a moment ago on loopback.
inline std::uint16_t free_port(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    const std::uint16_t port = bind_loopback(fd);
    ::close(fd);
    return port;
}

}  // namespace sondrel::testing
