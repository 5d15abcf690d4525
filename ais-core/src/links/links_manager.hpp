// The owner of every NMEA link. Under one lock it holds the configuration in
// force, the link table, the serial devices of the last scan, the servers
// that LAN discovery found and the bookkeeping of discovery passes; the
// supervisor, discovery, saving and the link commands all act through it.
//
// Lock order: the save lock, then the discovery lock, then the manager lock,
// then any link's status lock; never the reverse. No thread is waited for
// under the manager lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "links/discovery/gateway_addresses.hpp"
#include "links/link_options.hpp"
#include "links/link_spec.hpp"
#include "links/link_thread.hpp"
#include "links/links_config.hpp"
#include "links/serial/serial_ports.hpp"
#include "links/tcp/handoff.hpp"
#include "links/thread_handle.hpp"
#include "links/worker/link_handle.hpp"
#include "time/utc_time.hpp"

namespace sondrel::links {

class LinksManager;

struct LinkEntry {
    LinkSpec spec;
    std::shared_ptr<LinkHandle> handle;
    std::shared_ptr<std::atomic<bool>> stop;
    std::optional<ThreadHandle> thread;  // none for a disabled link or a failed start
    LinkOrigin origin = LinkOrigin::Auto;
    bool enabled = true;
};

struct ManagerState {
    LinksConfig config;
    std::vector<SerialDevice> serial_ports;  // the last scan, in listing order
    // End of the last discovery pass; absent means a pass is due.
    std::optional<MonotonicTime> last_discovery;
    // Threads told to stop, until a new thread of the id takes the handle
    // over (and waits for it) or the thread has ended.
    std::map<std::string, ThreadHandle> retired_threads;
    std::map<std::string, Handoff> handoffs;  // from discovery to the next start_links
    std::map<std::string, LinkEntry> links;
    std::map<std::string, LinkSpec> discovered;
    std::set<std::string> not_nmea_ports;
    std::uint32_t scanning = 0;  // discovery passes announced or running
    std::optional<UtcTime> last_scan_at;
    // Counts the requests for a discovery pass (a save that changed the
    // discovery settings). A pass notes the count when it starts; one that
    // ends with a newer count leaves a pass due, so a request made while a
    // pass runs is never lost.
    std::uint64_t discovery_requests = 0;
};

// Starts the thread of one enabled link (spawn_link_thread in the system;
// tests watch starts and joins without sockets).
using LinkStarter = std::function<Result<ThreadHandle>(LinkThreadStart)>;

// One LAN discovery pass over the manager: the caller has raised `scanning`.
using DiscoveryPass = std::function<void(const std::shared_ptr<LinksManager>&)>;

struct LinksManagerParts {
    std::optional<std::filesystem::path> config_path;
    std::shared_ptr<LinksOptions> options;
    std::shared_ptr<SerialPorts> serial_ports_access;
    GatewaySource gateway_addresses;  // defaults to the system's list
    LinkStarter link_starter;         // defaults to spawn_link_thread
    DiscoveryPass discovery_pass;     // defaults to discovery_scan
};

class LinksManager {
public:
    LinksManager(LinksConfig config, LinksManagerParts parts);
    LinksManager(const LinksManager&) = delete;
    LinksManager& operator=(const LinksManager&) = delete;

    const std::optional<std::filesystem::path> config_path;
    const std::shared_ptr<LinksOptions> options;
    const std::shared_ptr<SerialPorts> serial_ports_access;
    const GatewaySource gateway_addresses;
    const LinkStarter link_starter;
    const DiscoveryPass discovery_pass;

    // Held by a discovery pass for its whole length: passes run one at a time.
    std::mutex discovery_lock;
    // Held by a save from the copy it edits to the applied result: saves
    // run one at a time and none is lost between copy and write.
    std::mutex save_lock;
    // The supervisor scans the serial devices in its next round when set.
    std::atomic<bool> rescan_requested{false};

    class Locked {
    public:
        Locked(std::mutex& mutex, ManagerState& state) : lock_(mutex), state_(state) {}
        ManagerState* operator->() const { return &state_; }
        ManagerState& operator*() const { return state_; }

    private:
        std::unique_lock<std::mutex> lock_;
        ManagerState& state_;
    };
    Locked lock_state() { return Locked(mutex_, state_); }

private:
    std::mutex mutex_;
    ManagerState state_;
};

std::shared_ptr<LinksManager> make_links_manager(LinksConfig config, LinksManagerParts parts);

// A copy of the configuration in force, taken under the lock.
LinksConfig current_links_config(LinksManager& manager);

// Marks a discovery pass as due, also for a pass that is running now.
void request_discovery(ManagerState& state);

// The number a pass notes when it starts (under the manager lock).
inline std::uint64_t discovery_requests_seen(const ManagerState& state) { return state.discovery_requests; }

// The end of every discovery pass, under the manager lock: lowers
// `scanning`, stamps the pass's end (or leaves a pass due when a request
// came in since `requests_seen`), and runs start_links.
void finish_discovery_pass(LinksManager& manager, ManagerState& state, std::uint64_t requests_seen);

// Sets `shutdown` in the options when the last reference goes, that is when
// the application releases its managed state at exit.
class LinksShutdownGuard {
public:
    explicit LinksShutdownGuard(std::shared_ptr<LinksOptions> options) : options_(std::move(options)) {}
    LinksShutdownGuard(const LinksShutdownGuard&) = delete;
    LinksShutdownGuard& operator=(const LinksShutdownGuard&) = delete;
    ~LinksShutdownGuard() { options_->shutdown = true; }

private:
    std::shared_ptr<LinksOptions> options_;
};

// The managed state "links" of the link commands; copies share both parts.
struct LinksState {
    std::shared_ptr<LinksManager> manager;
    std::shared_ptr<LinksShutdownGuard> shutdown_guard;
};

LinksState make_links_state(std::shared_ptr<LinksManager> manager);

}  // namespace sondrel::links
