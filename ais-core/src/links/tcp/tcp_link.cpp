/*
 * Runs one TCP or gpsd link until it is stopped. Each round gets a connection, from the discovery
 * hand-off on the first round or by resolving, connecting, configuring and, for gpsd, sending the
 * watch command. The round then marks the link connected and reads until the connection is lost,
 * the server goes silent or a stop comes. After each connection it closes the socket, clears the
 * worker's partial stream and waits out the retry delay. The delays are reset only when that
 * connection delivered a sentence.
 */
#include "links/tcp/tcp_link.hpp"

#include <cerrno>
#include <chrono>
#include <vector>

#include "links/endpoint_text.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {

namespace {

// Receive buffer size; each read takes at most this many bytes.
constexpr std::size_t receive_buffer_bytes = 16'384;

// Why a read loop ended; a stop ends the thread, anything else reconnects.
struct ReadLoopEnd {
    bool stop = false;
    std::string reason;
};

// Each read is bounded by the receive time-out, so the stop flags and the silence clock are
// checked at least once per time-out even when no byte comes.
ReadLoopEnd read_until_lost(LinkThreadContext& context, TcpConnection& connection, const std::string& endpoint,
                            bool& delivered) {
    std::vector<char> buffer(receive_buffer_bytes);
    auto last_byte_at = MonotonicClock::now();
    for (;;) {
        if (context.stop_requested() || context.shutting_down()) return {true, {}};
        const auto read = connection.read_some(buffer);
        if (read.error != 0) {
            // Time-outs and interruptions are not losses; they fall through to the silence check.
            if (read.error != EAGAIN && read.error != EWOULDBLOCK && read.error != EINTR) {
                return {false, "Mất kết nối " + endpoint + ": " + os_error_text(read.error)};
            }
        } else if (read.count == 0) {
            return {false, endpoint + " đã đóng kết nối"};
        } else {
            last_byte_at = MonotonicClock::now();
            const auto counts = handle_link_bytes(context.worker, std::string_view(buffer.data(), read.count));
            if (counts.sentences != 0) delivered = true;
        }
        // Silence counts from the last byte received, not from the last sentence; the seconds in
        // the message are truncated, so a 30.5 s limit reads as 30.
        if (MonotonicClock::now() - last_byte_at >= context.timings.silence_limit) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(context.timings.silence_limit);
            return {false, "Không có dữ liệu từ " + endpoint + " trong " + std::to_string(seconds.count()) +
                               " giây, đang kết nối lại"};
        }
    }
}

// Connects to the first address of host and port; the failure is the one
// that the user is shown.
Result<TcpConnection, NetError> open_connection(const TcpEndpoint& endpoint, std::chrono::milliseconds timeout) {
    auto address = resolve_first_address(endpoint.host, endpoint.port);
    // A resolver failure is passed on unchanged, so its NotFound kind reaches connect_error_text.
    if (!address) return std::move(address).take_error();
    return connect_with_timeout(*address, timeout);
}

}  // namespace

Result<void, NetError> send_gpsd_watch(TcpConnection& connection) {
    return connection.write_all(gpsd_watch_command);
}

// NotFound names only the host, because no address was ever found; the other kinds name host and
// port.
std::string connect_error_text(const std::string& host, std::uint16_t port, const NetError& error) {
    const std::string endpoint = host_port_text(host, port);
    switch (error.kind) {
        case NetErrorKind::NotFound: return "Không tìm thấy máy " + host;
        case NetErrorKind::Refused: return endpoint + " từ chối kết nối (chưa bật máy chủ NMEA?)";
        case NetErrorKind::TimedOut: return "Hết thời gian kết nối tới " + endpoint;
        case NetErrorKind::Other: break;
    }
    return "Không kết nối được " + endpoint + ": " + error.text;
}

void run_tcp_link(LinkThreadContext& context, const TcpEndpoint& endpoint, bool gpsd,
                  std::optional<Handoff> handoff) {
    const std::string endpoint_text = host_port_text(endpoint.host, endpoint.port);
    LinkHandle& handle = context.handle();

    while (!context.stop_requested()) {
        if (context.shutting_down()) break;

        TcpConnection connection;
        bool delivered = false;  // a sentence arrived on this connection
        if (handoff) {
            // The discovery probe already connected (and, for gpsd, sent the
            // watch command); its bytes are the first of this stream.
            connection = std::move(handoff->connection);
            // The hand-off is emptied here, so it is used only on the first round and every
            // reconnection opens a new connection.
            const std::string received = std::move(handoff->received);
            handoff.reset();
            (void)configure_stream(connection, context.timings.tcp_read_timeout);
            set_link_up(handle, LinkState::Connected, endpoint_text);
            if (handle_link_bytes(context.worker, received).sentences != 0) delivered = true;
        } else {
            set_connecting(handle, endpoint_text);
            auto opened = open_connection(endpoint, context.timings.tcp_connect_timeout);
            if (!opened) {
                // A false return from wait_to_retry ends the thread; true means the delay passed
                // and the next round reconnects.
                if (!context.wait_to_retry(connect_error_text(endpoint.host, endpoint.port, opened.error()))) break;
                continue;
            }
            connection = std::move(opened).value();
            auto ready = configure_stream(connection, context.timings.tcp_read_timeout);
            // The watch command goes out only after the options are set; a failure of either
            // closes the socket and retries with its text.
            if (ready && gpsd) ready = send_gpsd_watch(connection);
            if (!ready) {
                connection.close();
                if (!context.wait_to_retry(connect_error_text(endpoint.host, endpoint.port, ready.error()))) break;
                continue;
            }
            set_link_up(handle, LinkState::Connected, endpoint_text);
        }

        ReadLoopEnd end = read_until_lost(context, connection, endpoint_text, delivered);
        // reset_stream drops any partial line, so the next connection does not join its bytes to
        // the old stream.
        connection.shutdown_both();
        connection.close();
        reset_stream(context.worker);
        // A connection that delivered no sentence leaves the retry delays as they were.
        if (delivered) context.delays.reset();
        // A stop leaves without note_link_down, so no loss is reported for it.
        if (end.stop) break;
        note_link_down(handle, std::move(end.reason));
        if (!context.wait_to_retry()) break;
    }
    // Reached on every exit from the loop, whether by stop, shutdown or an ended retry wait.
    set_stopped(handle);
}

}  // namespace sondrel::links
