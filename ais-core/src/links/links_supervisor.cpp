/*
 * Runs the supervision loop on its own thread. Each helper takes the manager lock for its own step
 * and releases it before the next. Failed automatic links are found by reading each link's status
 * under its own lock inside the manager lock, and are then pruned from the discovered set or
 * marked as non-NMEA ports before start_links reconciles. A discovery pass is claimed by raising
 * the scanning counter under the lock and then runs on a detached thread; if the thread cannot
 * start, the claim is undone. The loop polls the shutdown flag once per pause.
 */
#include "links/links_supervisor.hpp"

#include <thread>

#include "links/own_mmsi_cache.hpp"
#include "links/start_links.hpp"

namespace sondrel::links {
namespace {

using Clock = MonotonicClock;

// Automatic links that failed: network links unconnected for longer than
// the idle limit, serial links that found no NMEA.
struct FailedLinks {
    // Ids of TCP or gpsd automatic links that stayed unconnected beyond the limit.
    std::vector<std::string> idle_ids;
    // Device paths, not link ids, so that they can go into the manager's not_nmea_ports set.
    std::vector<std::string> not_nmea_paths;
};

// Manual links are never collected here, whatever their state.
FailedLinks find_failed_links(const ManagerState& state, const LinkTimings& timings, MonotonicTime now) {
    FailedLinks failed;
    for (const auto& [id, entry] : state.links) {
        if (entry.origin != LinkOrigin::Auto) continue;
        const LinkKind kind = entry.spec.kind();
        if (kind == LinkKind::Tcp || kind == LinkKind::Gpsd) {
            const auto status = entry.handle->lock_status();
            if (status->state == LinkState::Connected) continue;
            // Idle time counts from the last state change, or from creation if there was none.
            // With a 60 s limit, a link connecting for 61 s is collected.
            const MonotonicTime from = status->since.value_or(status->created_at);
            if (now - from > timings.auto_link_idle_limit) failed.idle_ids.push_back(id);
        } else if (const auto* serial = entry.spec.as_serial()) {
            // Any kind other than TCP or gpsd that is not serial is ignored.
            if (entry.handle->lock_status()->not_nmea) failed.not_nmea_paths.push_back(serial->path);
        }
    }
    return failed;
}

// All the pruning and the reconciliation happen under one hold of the manager lock, so start_links
// sees the new not-NMEA marks and the shrunken discovered set together.
void drop_failed_links(LinksManager& manager, const LinkTimings& timings) {
    auto state = manager.lock_state();
    const FailedLinks failed = find_failed_links(*state, timings, Clock::now());
    for (const std::string& path : failed.not_nmea_paths) state->not_nmea_ports.insert(path);
    for (const std::string& id : failed.idle_ids) state->discovered.erase(id);
    // Retired threads are dropped only once they have finished; threads still running are kept for
    // a later round.
    std::erase_if(state->retired_threads, [](const auto& item) { return item.second.is_finished(); });
    start_links(manager, *state);
}

bool tcp_link_connected(const ManagerState& state) {
    for (const auto& [id, entry] : state.links) {
        if (entry.spec.kind() == LinkKind::Tcp && entry.handle->lock_status()->state == LinkState::Connected) {
            return true;
        }
    }
    return false;
}

// No discovery while it is off or a pass is already running. The first check is always due; after
// that the interval must have passed and no TCP link may be connected.
bool discovery_due(const ManagerState& state, const LinkTimings& timings, MonotonicTime now) {
    if (!network_discovery_on(state.config) || state.scanning != 0) return false;
    if (!state.last_discovery) return true;
    return now - *state.last_discovery >= timings.discovery_interval && !tcp_link_connected(state);
}

// The counter is raised before the lock is released, so a second call sees the pass as running and
// cannot start another.
void start_discovery_if_due(const std::shared_ptr<LinksManager>& manager, const LinkTimings& timings) {
    {
        auto state = manager->lock_state();
        if (!discovery_due(*state, timings, Clock::now())) return;
        state->scanning += 1;
    }
    // The lambda holds a copy of the shared pointer, which keeps the manager alive for the
    // detached thread.
    auto thread = ThreadHandle::spawn("ais-discovery", [manager] { manager->discovery_pass(manager); });
    if (thread) {
        thread->detach();
        return;
    }
    // The thread could not be spawned: the claim is undone, and recording the attempt time makes
    // the next try wait a full interval.
    auto state = manager->lock_state();
    // The check keeps the counter from going below zero.
    if (state->scanning > 0) --state->scanning;
    state->last_discovery = Clock::now();
}

// This only sets each link's stop flag; it does not wait for the workers to end.
void stop_every_link(LinksManager& manager) {
    auto state = manager.lock_state();
    for (auto& [id, entry] : state->links) entry.stop->store(true);
}

}  // namespace

// The device listing runs before the lock is taken, so a slow listing does not hold up the other
// users of the manager.
void scan_serial_ports(LinksManager& manager) {
    std::vector<SerialDevice> devices;
    // Without port access the list stays empty, which clears every not-NMEA mark and every known
    // port.
    if (manager.serial_ports_access) devices = manager.serial_ports_access->list();
    auto state = manager.lock_state();
    // A path that is no longer listed loses its not-NMEA mark.
    std::erase_if(state->not_nmea_ports, [&](const std::string& path) {
        return std::none_of(devices.begin(), devices.end(), [&](const SerialDevice& d) { return d.path == path; });
    });
    state->serial_ports = std::move(devices);
    start_links(manager, *state);
}

void run_supervisor(std::shared_ptr<LinksManager> manager) {
    // The timings are copied once; changes to the options' timings after start are not seen by
    // this loop.
    const LinkTimings timings = manager->options->timings;
    refresh_own_mmsi(*manager);
    MonotonicTime last_mmsi_refresh = Clock::now();
    std::optional<MonotonicTime> last_serial_scan;

    while (!manager->options->shutdown) {
        // exchange clears the request, so one request causes one scan.
        const bool rescan = manager->rescan_requested.exchange(false);
        // The first round always scans, because last_serial_scan starts out empty.
        if (rescan || !last_serial_scan || Clock::now() - *last_serial_scan >= timings.serial_rescan_interval) {
            scan_serial_ports(*manager);
            last_serial_scan = Clock::now();
        }
        drop_failed_links(*manager, timings);
        start_discovery_if_due(manager, timings);
        if (Clock::now() - last_mmsi_refresh >= timings.own_mmsi_refresh_interval) {
            refresh_own_mmsi(*manager);
            last_mmsi_refresh = Clock::now();
        }
        // The shutdown flag is only seen once per pause, so stopping can lag by up to 200 ms plus
        // the length of one round.
        std::this_thread::sleep_for(supervisor_pause);
    }
    stop_every_link(*manager);
}

Result<ThreadHandle> start_supervisor(std::shared_ptr<LinksManager> manager) {
    // The pointer is moved into the lambda, so the thread shares ownership of the manager.
    return ThreadHandle::spawn("ais-links", [manager = std::move(manager)] { run_supervisor(manager); });
}

}  // namespace sondrel::links
