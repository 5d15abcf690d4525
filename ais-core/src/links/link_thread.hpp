// The body of the thread "ais-link {id}" that runs one enabled link. It
// first waits for the previous thread of the same id (so that two threads
// never hold one port), then runs the transport of the link's kind until the
// link's stop flag or the shutdown flag ends it. Everything it has to say is
// written to the link's handle.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "links/link_options.hpp"
#include "links/link_spec.hpp"
#include "links/serial/serial_ports.hpp"
#include "links/tcp/handoff.hpp"
#include "links/thread_handle.hpp"
#include "links/worker/link_handle.hpp"

namespace sondrel::links {

struct LinkThreadStart {
    LinkSpec spec;
    std::shared_ptr<LinkHandle> handle;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<LinksOptions> options;
    std::shared_ptr<SerialPorts> serial_ports;
    std::optional<ThreadHandle> previous;  // the thread this one replaces
    std::optional<Handoff> handoff;        // a connection opened by LAN discovery
};

// "ais-link " followed by the link id (cut to the system's limit when started).
std::string link_thread_name(const std::string& link_id);

void run_link_thread(LinkThreadStart start);

// Starts run_link_thread on a thread named after the link; the error is the
// system's text when no thread could be started.
Result<ThreadHandle> spawn_link_thread(LinkThreadStart start);

}  // namespace sondrel::links
