/*
 * Runs one UDP link. It binds a socket to the port on all IPv4 addresses, marks the link listening
 * and receives datagrams into a 64 KiB buffer. Each datagram is framed into NMEA lines and passed
 * to the worker. A receive error that is not a time-out closes the socket, clears the stream,
 * reports the link down and waits to reopen. A failed open waits and tries again, and shutdown or
 * stop ends the loop.
 */
#include "links/udp/udp_link.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "links/socket_fd.hpp"
#include "links/socket_options.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {

namespace {

constexpr std::size_t datagram_buffer_bytes = 65'536;

std::string endpoint_of(std::uint16_t port) { return "0.0.0.0:" + std::to_string(port); }

// The bound socket, or the errno of the step that failed.
Result<SocketFd, int> open_udp_socket(std::uint16_t port, std::chrono::milliseconds read_timeout) {
    // The socket blocks, and the receive time-out set below bounds each recv, so the loop can
    // check stop and shutdown.
    SocketFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return errno;
    const int on = 1;
    // The options are set before bind, because address reuse only matters at bind time.
    for (const int option : {SO_REUSEADDR, SO_REUSEPORT, SO_BROADCAST}) {
        if (setsockopt(fd.get(), SOL_SOCKET, option, &on, sizeof on) != 0) return errno;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return errno;
    if (const int error_number = set_receive_timeout(fd.get(), read_timeout)) return error_number;
    return fd;
}

// These errors leave the socket open; the receive loop just goes on to its stop check.
bool is_passing_receive_error(int error_number) {
    return error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == EINTR ||
           error_number == ECONNRESET;
}

}  // namespace

// Maps the errno of a failed open to the user's text; EADDRINUSE gets its own longer message.
std::string udp_open_error_text(std::uint16_t port, int error_number) {
    const std::string port_text = std::to_string(port);
    // Both errors the system gives for "not allowed" read as a permission refusal.
    if (error_number == EACCES || error_number == EPERM) return "Không có quyền mở cổng UDP " + port_text;
    if (error_number == EADDRINUSE) {
        return "Cổng UDP " + port_text +
               " đang bị một ứng dụng khác chiếm riêng (không cho dùng chung). Hãy tắt ứng dụng đó hoặc "
               "chọn cổng khác.";
    }
    return "Không mở được cổng UDP " + port_text + ": " + os_error_text(error_number);
}

void run_udp_link(LinkThreadContext& context, std::uint16_t port) {
    LinkWorker& worker = context.worker;
    std::vector<char> buffer(datagram_buffer_bytes);

    for (;;) {
        if (context.shutting_down()) break;
        auto opened = open_udp_socket(port, context.timings.udp_read_timeout);
        if (!opened) {
            // Stop is checked after the wait as well, so a stop during the delay ends the thread
            // without another open.
            if (!context.wait_to_retry(udp_open_error_text(port, opened.error())) || context.stop_requested()) break;
            continue;
        }
        SocketFd socket = std::move(opened).value();

        set_link_up(context.handle(), LinkState::Listening, endpoint_of(port));
        // A stop that arrives just after bind ends the thread, and SocketFd closes the socket.
        if (context.stop_requested()) break;

        bool delivered = false;  // a sentence arrived on this socket
        bool end = false;
        for (;;) {
            if (context.shutting_down()) {
                end = true;
                break;
            }
            const ssize_t received = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
            if (received < 0 && !is_passing_receive_error(errno)) {
                const int error_number = errno;
                // The socket is closed before the retry wait, so the port is free during the
                // delay.
                socket.reset();
                reset_stream(worker);
                note_link_down(context.handle(),
                               "Lỗi nhận UDP " + std::to_string(port) + ": " + os_error_text(error_number));
                if (delivered) context.delays.reset();
                end = !context.wait_to_retry() || context.stop_requested();
                break;
            }
            if (received > 0) {
                std::vector<std::string> lines =
                    frame_nmea_bytes(worker.framer, std::string_view(buffer.data(), static_cast<std::size_t>(received)));
                // A last line that flush_if_complete returns is handled with this datagram instead
                // of waiting for the next one.
                if (auto last = flush_if_complete(worker.framer)) lines.push_back(std::move(*last));
                if (handle_link_lines(worker, lines).sentences != 0) delivered = true;
            }
            if (context.stop_requested()) {
                end = true;
                break;
            }
        }
        if (end) break;
    }
    // The worker's stream is cleared on every exit, so no partial line is left when the link
    // stops.
    reset_stream(worker);
    set_stopped(context.handle());
}

}  // namespace sondrel::links
