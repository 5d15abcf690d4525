/*
 * Gives the links a TCP client in the order resolve, connect, configure, then read and write.
 * resolve_first_address picks one address from getaddrinfo. connect_with_timeout connects without
 * blocking, waits with poll, then restores blocking mode. configure_stream sets the receive
 * time-out and TCP options on the open socket, and TcpConnection owns the descriptor through
 * SocketFd. Every failure goes through net_error_from_errno, so callers see one NetErrorKind for
 * each errno.
 */
#include "links/tcp/tcp_connection.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "links/socket_options.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {

namespace {

constexpr int keepalive_idle_seconds = 30;
constexpr int keepalive_interval_seconds = 10;

// Returns the failing setsockopt's errno as a NetError, or success.
Result<void, NetError> set_int_option(int fd, int level, int name, int value) {
    if (setsockopt(fd, level, name, &value, sizeof value) != 0) return net_error_from_errno(errno);
    return {};
}

// Frees the getaddrinfo list on every return path of resolve_first_address; copying is deleted so
// the list is freed once.
struct AddrInfoList {
    addrinfo* head = nullptr;
    AddrInfoList() = default;
    AddrInfoList(const AddrInfoList&) = delete;
    AddrInfoList& operator=(const AddrInfoList&) = delete;
    ~AddrInfoList() {
        if (head) freeaddrinfo(head);
    }
};

}  // namespace

// EAGAIN and EWOULDBLOCK count as timed out because a receive time-out shows up as them. The #if
// avoids a duplicate case label where both have the same value.
NetError net_error_from_errno(int error_number) {
    NetErrorKind kind = NetErrorKind::Other;
    switch (error_number) {
        case ECONNREFUSED: kind = NetErrorKind::Refused; break;
        case ETIMEDOUT:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            kind = NetErrorKind::TimedOut;
            break;
        default: break;
    }
    return NetError{kind, os_error_text(error_number)};
}

Result<SocketAddress, NetError> resolve_first_address(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The service is a decimal port string, so AI_NUMERICSERV skips the service-name lookup.
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    AddrInfoList list;
    const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &list.head);
    if (status != 0) {
        // With EAI_SYSTEM the cause is in errno, not in the resolver status.
        if (status == EAI_SYSTEM) return net_error_from_errno(errno);
        // The resolver's own text, as the user's system words it.
        return NetError{NetErrorKind::Other, gai_strerror(status)};
    }
    std::vector<const addrinfo*> addresses;
    for (const addrinfo* entry = list.head; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) addresses.push_back(entry);
    }
    // Stable, so each family keeps the resolver's order: [v6a, v4a, v6b, v4b] becomes [v4a, v4b,
    // v6a, v6b], and v4a is chosen.
    std::stable_partition(addresses.begin(), addresses.end(),
                          [](const addrinfo* entry) { return entry->ai_family == AF_INET; });
    // Empty only when the list held no IPv4 or IPv6 entry.
    if (addresses.empty()) return NetError{NetErrorKind::NotFound, "no address"};
    SocketAddress chosen;
    std::memcpy(&chosen.storage, addresses.front()->ai_addr, addresses.front()->ai_addrlen);
    chosen.length = addresses.front()->ai_addrlen;
    return chosen;
}

Result<TcpConnection, NetError> connect_with_timeout(const SocketAddress& address,
                                                    std::chrono::milliseconds timeout) {
    // On any early return below, SocketFd closes the half-open socket.
    SocketFd fd(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return net_error_from_errno(errno);

    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
        // A non-blocking connect normally reports EINPROGRESS; any other errno is a failure known
        // at once.
        if (errno != EINPROGRESS) return net_error_from_errno(errno);
        // Wait for the handshake; an interrupted poll waits for what is left.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Recomputed on every round: with a 5000 ms time-out and a poll interrupted after 1200
            // ms, the next poll waits about 3800 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return net_error_from_errno(ETIMEDOUT);
            pollfd waiting{fd.get(), POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return net_error_from_errno(errno);
            if (ready == 0) return net_error_from_errno(ETIMEDOUT);
            // Writable only means the handshake ended; SO_ERROR below tells whether it succeeded.
            break;
        }
        int connect_error = 0;
        socklen_t length = sizeof connect_error;
        if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &connect_error, &length) != 0) {
            return net_error_from_errno(errno);
        }
        if (connect_error != 0) return net_error_from_errno(connect_error);
    }

    // Back to blocking reads; the read time-out bounds every wait.
    const int flags = fcntl(fd.get(), F_GETFL);
    // Clears only O_NONBLOCK and keeps the other status flags.
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return net_error_from_errno(errno);
    return TcpConnection(std::move(fd));
}

Result<void, NetError> configure_stream(TcpConnection& connection, std::chrono::milliseconds read_timeout) {
    const int fd = connection.fd();
    if (const int error_number = set_receive_timeout(fd, read_timeout)) return net_error_from_errno(error_number);
    // Every element of the list is evaluated, so all four setsockopt calls run before the loop
    // returns the first failure in list order.
    for (Result<void, NetError> set : {set_int_option(fd, IPPROTO_TCP, TCP_NODELAY, 1),
                                       set_int_option(fd, SOL_SOCKET, SO_KEEPALIVE, 1),
                                       set_int_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, keepalive_idle_seconds),
                                       set_int_option(fd, IPPROTO_TCP, TCP_KEEPINTVL, keepalive_interval_seconds)}) {
        if (!set) return set;
    }
    return {};
}

TcpConnection::ReadResult TcpConnection::read_some(std::span<char> buffer) {
    const ssize_t count = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    // The raw errno is returned so the caller can tell a time-out from a lost connection.
    if (count < 0) return ReadResult{0, errno};
    return ReadResult{static_cast<std::size_t>(count), 0};
}

Result<void, NetError> TcpConnection::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE; with it the write fails with
        // EPIPE, which comes back as a NetError.
        const ssize_t written = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return net_error_from_errno(errno);
        }
        if (written == 0) return NetError{NetErrorKind::Other, "failed to write whole buffer"};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void TcpConnection::shutdown_both() {
    // After close() the descriptor is invalid, so this does nothing.
    if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

}  // namespace sondrel::links
