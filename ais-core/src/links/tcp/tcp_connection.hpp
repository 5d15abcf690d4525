// The client side of a TCP stream as the NMEA links use it: resolve a host
// and take one address (IPv4 before IPv6), connect with a time-out, set the
// read time-out and keep-alive, read with time-outs, write completely.
// Failures come back with their kind, because the user is told different
// things for "no such host", "refused" and "timed out".
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include "core/result.hpp"
#include "links/socket_fd.hpp"

namespace sondrel::links {

enum class NetErrorKind : std::uint8_t { NotFound, Refused, TimedOut, Other };

struct NetError {
    NetErrorKind kind = NetErrorKind::Other;
    std::string text;  // the system's text, e.g. "Connection refused (os error 111)"
};

// The kind of a system error number, and its system error text.
NetError net_error_from_errno(int error_number);

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Resolves host and port and keeps the first address after a stable sort
// that puts every IPv4 address before every IPv6 address. No address at all
// is a not-found error.
Result<SocketAddress, NetError> resolve_first_address(const std::string& host, std::uint16_t port);

class TcpConnection {
public:
    TcpConnection() = default;
    explicit TcpConnection(SocketFd fd) : fd_(std::move(fd)) {}

    bool is_open() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    // Up to buffer.size() bytes: the count (0 when the peer closed) or the
    // errno of the failure (EAGAIN/EWOULDBLOCK after the read time-out).
    struct ReadResult {
        std::size_t count = 0;
        int error = 0;
    };
    ReadResult read_some(std::span<char> buffer);

    // Writes every byte, again after an interrupted write. A write that takes
    // no byte is an error. Never raises SIGPIPE.
    Result<void, NetError> write_all(std::string_view bytes);

    // Ends the stream in both directions; a failure is of no interest.
    void shutdown_both();
    void close() { fd_.reset(); }

private:
    SocketFd fd_;
};

// Connects to one address, waiting at most `timeout` for the handshake.
Result<TcpConnection, NetError> connect_with_timeout(const SocketAddress& address,
                                                    std::chrono::milliseconds timeout);

// Receive time-out, TCP_NODELAY, and keep-alive probing after 30 s of idle
// time every 10 s (the number of probes stays the system's).
Result<void, NetError> configure_stream(TcpConnection& connection, std::chrono::milliseconds read_timeout);

}  // namespace sondrel::links
