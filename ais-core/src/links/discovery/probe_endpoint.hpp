// One probe of LAN discovery: does an NMEA 0183 server answer on this
// address and port? Anything may listen on a port of a gateway (a web
// console, an SSH server, a printer), so a server counts as found only when
// it sends, within a short window, one sentence whose checksum is present
// and correct. Text without checksums, sentences with bad ones and gpsd's
// JSON banner never confirm, however much of it arrives; a probe gives up
// after 64 KiB of such bytes.
//
// A found server's connection stays open and goes, with every byte read so
// far, to the new link as its hand-off: no second connection and no lost
// sentence. The connection is blocking with a read time-out, exactly as a
// link's own connection is, because the link reads it as it gets it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "links/discovery/discovery_candidates.hpp"
#include "links/link_options.hpp"
#include "links/tcp/handoff.hpp"

namespace sondrel::links {

inline constexpr std::chrono::milliseconds probe_read_timeout{200};
inline constexpr std::size_t probe_read_bytes = 4096;
inline constexpr std::size_t probe_byte_limit = 65'536;

struct FoundServer {
    Candidate candidate;
    Handoff handoff;
};

// Connects within `probe_connect_timeout`, asks a gpsd candidate for NMEA,
// and reads for `probe_read_window`. None when the server was not confirmed;
// its connection is then closed.
std::optional<FoundServer> probe_endpoint(const Candidate& candidate, const LinkTimings& timings);

}  // namespace sondrel::links
