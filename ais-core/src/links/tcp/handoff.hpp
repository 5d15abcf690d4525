// What LAN discovery passes to the first thread of a server it found: the
// open connection and the bytes already read from it, so that neither a
// second connection nor a sentence is lost. Move-only: exactly one owner
// holds the connection, and dropping the hand-off closes it.
#pragma once

#include <string>

#include "links/tcp/tcp_connection.hpp"

namespace sondrel::links {

struct Handoff {
    std::string received;  // bytes, in the order read
    TcpConnection connection;

    Handoff() = default;
    Handoff(std::string bytes, TcpConnection open_connection)
        : received(std::move(bytes)), connection(std::move(open_connection)) {}
    Handoff(Handoff&&) noexcept = default;
    Handoff& operator=(Handoff&&) noexcept = default;
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;
};

}  // namespace sondrel::links
