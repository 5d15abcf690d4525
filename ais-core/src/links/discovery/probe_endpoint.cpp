/*
 * Probes one candidate over TCP and keeps the connection only if a sentence with a correct
 * checksum arrives. It checks that the address is private, connects within the connect time-out
 * and sends a gpsd candidate its watch request. It then frames the replies until one confirms, the
 * read window ends, the server closes or fails, or too many bytes pass. Every byte read is kept,
 * so the found server's Handoff holds the connection together with the data already received.
 */
#include "links/discovery/probe_endpoint.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "links/endpoint_text.hpp"
#include "links/socket_options.hpp"
#include "links/tcp/tcp_connection.hpp"
#include "links/tcp/tcp_link.hpp"
#include "nmea/framer.hpp"
#include "nmea/nmea_line.hpp"

namespace sondrel::links {

namespace {

SocketAddress socket_address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(address);
    ipv4.sin_port = htons(port);
    SocketAddress result;
    std::memcpy(&result.storage, &ipv4, sizeof ipv4);
    result.length = sizeof ipv4;
    return result;
}

bool confirms_server(std::string_view line) {
    const auto sentence = parse_nmea_line(line);
    return sentence && sentence->checksum == ChecksumStatus::Ok;
}

}  // namespace

std::optional<FoundServer> probe_endpoint(const Candidate& candidate, const LinkTimings& timings) {
    // Only addresses in 10/8, 127/8, 172.16/12, 192.168/16 and 169.254/16 are probed.
    if (!is_private_ipv4(candidate.address)) return std::nullopt;

    auto connected = connect_with_timeout(socket_address(candidate.address, candidate.port),
                                          timings.probe_connect_timeout);
    if (!connected.ok()) return std::nullopt;
    TcpConnection connection = std::move(connected).value();
    // The 200 ms receive time-out keeps each blocking read short, so the deadline is checked again
    // about that often even when nothing arrives.
    if (set_receive_timeout(connection.fd(), probe_read_timeout) != 0) return std::nullopt;
    if (candidate.kind == CandidateKind::Gpsd && !send_gpsd_watch(connection).ok()) return std::nullopt;

    const auto deadline = std::chrono::steady_clock::now() + timings.probe_read_window;
    std::string received;
    NmeaFramer framer;
    std::vector<char> buffer(probe_read_bytes);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto read = connection.read_some(buffer);
        if (read.error != 0) {
            // A receive time-out comes back as EAGAIN or EWOULDBLOCK and only loops back to the
            // deadline check. Any other error ends the probe.
            if (read.error == EAGAIN || read.error == EWOULDBLOCK || read.error == EINTR) continue;
            return std::nullopt;
        }
        if (read.count == 0) return std::nullopt;  // the server closed the connection
        const std::string_view bytes(buffer.data(), read.count);
        received.append(bytes);
        bool confirmed = false;
        // The framer lives outside the loop, so what it holds from earlier reads carries into this
        // one.
        frame_nmea_bytes(framer, bytes, [&](std::string_view line) {
            if (!confirmed && confirms_server(line)) confirmed = true;
        });
        if (confirmed) return FoundServer{candidate, Handoff(std::move(received), std::move(connection))};
        // The limit is checked after each read, so up to one buffer (4096 bytes) beyond 65 536 can
        // arrive before the probe gives up.
        if (received.size() > probe_byte_limit) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace sondrel::links
