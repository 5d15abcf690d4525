// What the manager, status, save and supervisor tests share: a manager over
// a temporary store with a fake serial device list, a link starter that
// records what it starts and runs a thread that only waits for its stop flag
// (so no socket is opened), and a wait helper.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "links/link_test_support.hpp"
#include "links/links_manager.hpp"
#include "links/serial/serial_ports.hpp"
#include "links/start_links.hpp"
#include "store/ais_store.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace sondrel::links::testing {

using namespace std::chrono_literals;
using sondrel::testing::TempDir;
using sondrel::testing::wait_until;

// A device list the test sets.
class FakeSerialPorts : public SerialPorts {
public:
    std::vector<SerialDevice> list() override {
        std::lock_guard lock(mutex_);
        ++listings_;
        return devices_;
    }
    // No test here opens a device: the recording starter runs no serial link.
    Result<std::unique_ptr<SerialPort>> open(const std::string& path, std::uint32_t,
                                             std::chrono::milliseconds) override {
        return Error{"Không thấy cổng " + path + " (cáp đã rút?)"};
    }
    void set(std::vector<SerialDevice> devices) {
        std::lock_guard lock(mutex_);
        devices_ = std::move(devices);
    }
    int listings() {
        std::lock_guard lock(mutex_);
        return listings_;
    }

private:
    std::mutex mutex_;
    std::vector<SerialDevice> devices_;
    int listings_ = 0;
};

inline SerialDevice usb_device(std::string path) {
    SerialDevice device;
    device.path = std::move(path);
    device.kind = SerialKind::Usb;
    device.vid = 0x10C4;
    device.pid = 0xEA60;
    device.product = "CP2102 USB to UART";
    return device;
}

// What the test starter saw, in order: "start ID", "start ID after previous",
// "start ID with handoff", "previous ended ID", "end ID".
class StartLog {
public:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    // Ids whose threads return at once instead of waiting for their stop flag.
    void end_at_once(std::string id) {
        std::lock_guard lock(mutex_);
        quick_.insert(std::move(id));
    }
    bool quick(const std::string& id) {
        std::lock_guard lock(mutex_);
        return quick_.contains(id);
    }
    std::atomic<bool> fail{false};  // the next starts fail

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::set<std::string> quick_;
};

inline LinkStarter recording_starter(std::shared_ptr<StartLog> log) {
    return [log](LinkThreadStart start) -> Result<ThreadHandle> {
        const std::string id = start.handle->id;
        if (log->fail) return Error{"Resource temporarily unavailable (os error 11)"};
        std::string event = "start " + id;
        if (start.previous) event += " after previous";
        if (start.handoff) event += " with handoff";
        log->add(event);
        auto boxed = std::make_shared<LinkThreadStart>(std::move(start));
        return ThreadHandle::spawn(link_thread_name(id), [log, boxed, id] {
            if (boxed->previous) {
                boxed->previous->join();
                log->add("previous ended " + id);
            }
            while (!log->quick(id) && !boxed->stop->load() && !boxed->options->shutdown.load()) {
                std::this_thread::sleep_for(1ms);
            }
            set_stopped(*boxed->handle);
            log->add("end " + id);
        });
    };
}

// A discovery pass that probes nothing: the end of a pass alone.
inline void pass_without_network(const std::shared_ptr<LinksManager>& manager) {
    std::lock_guard discovery(manager->discovery_lock);
    auto state = manager->lock_state();
    finish_discovery_pass(*manager, *state, discovery_requests_seen(*state));
}

// A manager with the recording starter, the fake device list, no gateways
// and a pass that only counts (unless the test gives its own parts).
struct ManagerFixture {
    explicit ManagerFixture(LinksConfig config = links_config_default(), LinkTimings timings = {},
                            DiscoveryPass pass = {}, LinkStarter starter = {}, GatewaySource gateways = {})
        : store(open_test_store(dir)),
          options(std::make_shared<LinksOptions>(store, std::move(timings))),
          serial(std::make_shared<FakeSerialPorts>()),
          log(std::make_shared<StartLog>()) {
        LinksManagerParts parts;
        parts.config_path = dir.path() / "data" / "ais-links.json";
        parts.options = options;
        parts.serial_ports_access = serial;
        parts.gateway_addresses = gateways ? std::move(gateways) : [] { return std::vector<Ipv4Address>{}; };
        parts.link_starter = starter ? std::move(starter) : recording_starter(log);
        parts.discovery_pass = pass ? std::move(pass) : DiscoveryPass([this](const std::shared_ptr<LinksManager>& m) {
            ++passes;
            pass_without_network(m);
        });
        manager = make_links_manager(std::move(config), std::move(parts));
    }
    ~ManagerFixture() {
        // Every link thread ends; the test never leaves one behind.
        options->shutdown = true;
        auto state = manager->lock_state();
        for (auto& [id, entry] : state->links) {
            entry.stop->store(true);
            if (entry.thread) entry.thread->join();
        }
        for (auto& [id, thread] : state->retired_threads) thread.join();
    }

    void start() {
        auto state = manager->lock_state();
        start_links(*manager, *state);
    }
    std::vector<std::string> link_ids() {
        std::vector<std::string> ids;
        auto state = manager->lock_state();
        for (const auto& [id, entry] : state->links) ids.push_back(id);
        return ids;
    }
    std::shared_ptr<LinkHandle> handle(const std::string& id) {
        auto state = manager->lock_state();
        auto found = state->links.find(id);
        return found == state->links.end() ? nullptr : found->second.handle;
    }

    TempDir dir;
    AisStore store;
    std::shared_ptr<LinksOptions> options;
    std::shared_ptr<FakeSerialPorts> serial;
    std::shared_ptr<StartLog> log;
    std::atomic<int> passes{0};
    std::shared_ptr<LinksManager> manager;
};

inline ManualSource manual(LinkKind kind, std::optional<std::string> host, std::optional<std::uint16_t> port,
                           bool enabled = true) {
    ManualSource source;
    source.kind = kind;
    source.host = std::move(host);
    source.port = port;
    source.enabled = enabled;
    return source;
}

inline ManualSource manual_serial(std::string path, std::optional<std::uint32_t> baud) {
    ManualSource source;
    source.kind = LinkKind::Serial;
    source.path = std::move(path);
    source.baud = baud;
    return source;
}

}  // namespace sondrel::links::testing
