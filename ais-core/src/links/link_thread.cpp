/*
 * Runs one link on its own thread. The body joins the thread it replaces, then dispatches on the
 * spec's kind to the UDP, TCP/gpsd or serial transport. spawn_link_thread wraps that body in a
 * named ThreadHandle.
 */
#include "links/link_thread.hpp"

#include "links/serial/serial_link.hpp"
#include "links/tcp/tcp_link.hpp"
#include "links/udp/udp_link.hpp"
#include "links/worker/link_worker.hpp"

namespace sondrel::links {

std::string link_thread_name(const std::string& link_id) { return "ais-link " + link_id; }

void run_link_thread(LinkThreadStart start) {
    if (start.previous) {
        // The join comes before any transport opens, so the old thread has ended before this one
        // takes the port; reset then drops the joined handle.
        start.previous->join();
        start.previous.reset();
    }
    LinkThreadContext context(start.options, start.handle, start.stop);
    if (const auto* udp = start.spec.as_udp()) {
        run_udp_link(context, udp->port);
    } else if (const auto* stream = start.spec.as_stream()) {
        // Only stream links take the discovery handoff; the flag tells the shared TCP body whether
        // the link is gpsd.
        run_tcp_link(context, *stream, start.spec.kind() == LinkKind::Gpsd, std::move(start.handoff));
    } else if (const auto* serial = start.spec.as_serial()) {
        // Injected ports take precedence; without them the system's serial ports are used.
        const auto ports = start.serial_ports ? start.serial_ports : system_serial_ports();
        run_serial_link(context, *serial, *ports);
    }
}

Result<ThreadHandle> spawn_link_thread(LinkThreadStart start) {
    std::string name = link_thread_name(start.handle->id);
    // The start record holds move-only parts; a shared box lets the
    // std::function that carries it stay copyable.
    auto boxed = std::make_shared<LinkThreadStart>(std::move(start));
    return ThreadHandle::spawn(std::move(name), [boxed] { run_link_thread(std::move(*boxed)); });
}

}  // namespace sondrel::links
