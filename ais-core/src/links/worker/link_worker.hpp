// What a link thread does with the bytes it receives, whatever the
// transport: cut them into lines, check each line, count it, decode AIS
// sentences and store their reports, fold GPS sentences into the own ship
// and store its report when one is due, and publish the counts in the link's
// status block.
//
// The store is written while the lines are handled, before the status lock
// is taken: the two locks are never held together, and a batch takes the
// status lock at most once (not at all when nothing countable arrived).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "links/link_options.hpp"
#include "links/worker/link_handle.hpp"
#include "links/worker/retry_delays.hpp"
#include "nmea/ais_decoder.hpp"
#include "nmea/framer.hpp"
#include "nmea/own_ship.hpp"
#include "nmea/target_report.hpp"

namespace sondrel::links {

// The per-thread state of one link; it lives exactly as long as its thread.
struct LinkWorker {
    LinkWorker(std::shared_ptr<LinksOptions> links_options, std::shared_ptr<LinkHandle> link_handle,
               std::shared_ptr<std::atomic<bool>> stop_flag)
        : options(std::move(links_options)), handle(std::move(link_handle)), stop(std::move(stop_flag)) {}

    OwnShipState own_ship;  // survives reconnections
    NmeaFramer framer;      // emptied with each new connection
    AisDecoderState decoder;
    std::shared_ptr<LinksOptions> options;
    std::shared_ptr<LinkHandle> handle;
    std::shared_ptr<std::atomic<bool>> stop;
};

// What one batch of lines added.
struct LineCounts {
    std::uint32_t sentences = 0;
    std::uint32_t bad_checksum = 0;
    std::uint32_t ais_messages = 0;
    std::uint32_t gps_fixes = 0;
    bool operator==(const LineCounts&) const = default;
};

// Frames the bytes (one read or one datagram) and handles the lines.
LineCounts handle_link_bytes(LinkWorker& worker, std::string_view bytes);

LineCounts handle_link_lines(LinkWorker& worker, std::span<const std::string> lines);

// Forgets the unfinished line and the unfinished AIS message: the next bytes
// come from a new connection. The own ship is kept.
void reset_stream(LinkWorker& worker);

// Stamps the report with the link id and merges it into the store; a store
// failure replaces what `last_error` held (only the latest of a batch is
// kept) and the report is lost.
void store_report(const AisStore& store, std::string_view link_id, TargetReport report,
                  std::optional<std::string>& last_error);

// Everything one link thread owns: its worker, its own copy of the timings
// and its retry delays.
struct LinkThreadContext {
    LinkThreadContext(std::shared_ptr<LinksOptions> links_options, std::shared_ptr<LinkHandle> link_handle,
                      std::shared_ptr<std::atomic<bool>> stop_flag)
        : timings(links_options->timings),
          delays(timings.retry_delays),
          worker(std::move(links_options), std::move(link_handle), std::move(stop_flag)) {}

    LinkHandle& handle() { return *worker.handle; }
    const LinksOptions& options() const { return *worker.options; }
    bool stop_requested() const { return worker.stop->load(); }
    bool shutting_down() const { return worker.options->shutdown.load(); }
    // The next retry wait, with the next delay of the list.
    bool wait_to_retry(std::optional<std::string> error = std::nullopt) {
        return retry_wait(*worker.handle, *worker.stop, *worker.options, delays.next_delay(), std::move(error));
    }

    const LinkTimings timings;
    RetryDelays delays;
    LinkWorker worker;
};

}  // namespace sondrel::links
