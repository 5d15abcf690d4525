// What the link tests share: a temporary AIS store, options with short
// timings, one link started on its own thread the way the links manager
// starts it, and loopback helpers.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/link_ids.hpp"
#include "links/link_thread.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_store.hpp"
#include "support/loopback.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace sondrel::links::testing {

using namespace std::chrono_literals;

using sondrel::testing::TempDir;
using sondrel::testing::wait_until;

inline AisStore open_test_store(const TempDir& dir) {
    auto store = open_ais_store((dir.path() / "ais.sqlite3").string());
    if (!store.ok()) throw std::runtime_error(store.error());
    return std::move(store).value();
}

// Short timings so that every retry and silence happens within a test.
inline LinkTimings short_timings() {
    LinkTimings timings;
    timings.retry_delays = {100ms, 200ms, 300ms};
    timings.silence_limit = 1000ms;
    timings.tcp_connect_timeout = 500ms;
    timings.tcp_read_timeout = 50ms;
    timings.udp_read_timeout = 50ms;
    return timings;
}

// Every vessel in the store that has a position.
inline std::vector<AisTarget> stored_targets(const AisStore& store) {
    auto targets = live_targets(store, "1970-01-01T00:00:00.000Z", 10'000);
    if (!targets.ok()) throw std::runtime_error(targets.error());
    return std::move(targets).value();
}

// One link run on its thread, with its own store.
class RunningLink {
public:
    explicit RunningLink(LinkTimings timings = short_timings())
        : store_(open_test_store(dir_)), options_(std::make_shared<LinksOptions>(store_, std::move(timings))) {}
    RunningLink(const RunningLink&) = delete;
    RunningLink& operator=(const RunningLink&) = delete;
    ~RunningLink() { stop(); }

    void start(LinkSpec spec, std::optional<Handoff> handoff = std::nullopt,
               LinkOrigin origin = LinkOrigin::Manual) {
        handle_ = std::make_shared<LinkHandle>(link_id(spec), "test", origin, true, spec.kind(),
                                               endpoint_text(spec));
        stop_ = std::make_shared<std::atomic<bool>>(false);
        auto thread = spawn_link_thread(LinkThreadStart{std::move(spec), handle_, stop_, options_, nullptr,
                                                        std::nullopt, std::move(handoff)});
        ASSERT_TRUE(thread.ok()) << thread.error();
        thread_ = std::move(thread).value();
    }

    void stop() {
        if (stop_) *stop_ = true;
        thread_.join();
    }

    LinkStatusBlock status() const { return handle_->snapshot(); }
    LinkHandle& handle() { return *handle_; }
    bool thread_finished() const { return thread_.is_finished(); }
    const AisStore& store() const { return store_; }
    LinksOptions& options() { return *options_; }

    bool wait_for_state(LinkState state, std::chrono::milliseconds limit = 10s) {
        return wait_until([&] { return status().state == state; }, limit);
    }

private:
    TempDir dir_;
    AisStore store_;
    std::shared_ptr<LinksOptions> options_;
    std::shared_ptr<LinkHandle> handle_;
    std::shared_ptr<std::atomic<bool>> stop_;
    ThreadHandle thread_;
};

using sondrel::testing::bind_loopback;
using sondrel::testing::free_port;
using sondrel::testing::loopback_address;

// A socket bound to a UDP port on all interfaces, with or without the reuse
// options: without them, no link can listen on the port beside it.
class UdpPortHolder {
public:
    UdpPortHolder(std::uint16_t port, bool allow_sharing) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        const int on = 1;
        if (allow_sharing) {
            ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        }
        sockaddr_in address = loopback_address(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    UdpPortHolder(const UdpPortHolder&) = delete;
    UdpPortHolder& operator=(const UdpPortHolder&) = delete;
    ~UdpPortHolder() { release(); }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// Sentences from the sample logs in tests/fixtures/nmea.
inline const std::string vdm_position = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A";
inline const std::string vdm_static_part1 =
    "!AIVDM,2,1,1,A,55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8,0*1C";
inline const std::string vdm_static_part2 = "!AIVDM,2,2,1,A,88888888880,2*25";
inline const std::string rmc_fix = "$GNRMC,223745.00,A,3806.62964,N,12237.61382,W,0.040,,110720,,,D,V*0E";

}  // namespace sondrel::links::testing
