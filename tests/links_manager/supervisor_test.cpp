// The supervisor as scenarios with short injected timings, a fake device
// list, the recording starter and a counting discovery pass; and once with
// real UDP links on free loopback ports.
#include "links_manager/manager_test_support.hpp"

#include <sys/socket.h>

#include "links/links_status.hpp"
#include "links/links_supervisor.hpp"
#include "links/save_links_config.hpp"
#include "store/ais_queries.hpp"
#include "support/loopback.hpp"

namespace sondrel::links::testing {
namespace {

// These intervals are short enough that rescans, discovery passes, idle drops, own-MMSI refreshes
// and retries each happen several times within waits of one to three seconds.
LinkTimings quick_timings() {
    LinkTimings timings;
    timings.serial_rescan_interval = 100ms;
    timings.discovery_interval = 300ms;
    timings.auto_link_idle_limit = 400ms;
    timings.own_mmsi_refresh_interval = 300ms;
    timings.retry_delays = {100ms};
    timings.udp_read_timeout = 50ms;
    return timings;
}

// The supervisor thread of a test, ended (and waited for) when it goes.
class RunningSupervisor {
public:
    // A supervisor that cannot be started throws here, so the test stops before its body runs
    // against a missing thread.
    explicit RunningSupervisor(ManagerFixture& f) : f_(f) {
        auto thread = start_supervisor(f.manager);
        if (!thread) throw std::runtime_error(thread.error());
        thread_ = std::move(thread).value();
    }
    ~RunningSupervisor() { stop(); }
    // Sets the manager's shared shutdown flag, then joins the thread. Because the destructor calls
    // it, each test scope ends with the supervisor gone.
    void stop() {
        f_.options->shutdown = true;
        thread_.join();
    }

private:
    ManagerFixture& f_;
    ThreadHandle thread_;
};

// Automatic UDP and serial are off, so only manual sources and discovered network links can
// appear.
LinksConfig network_only() {
    LinksConfig config;
    config.auto_udp = false;
    config.auto_serial = false;
    return config;
}

// The two default UDP links come up. The own MMSI starts at no_mmsi, and after a store write it is
// picked up within a few 300 ms refresh intervals, hence the 3 s wait.
TEST(Supervisor, StartsTheLinksAndStopsThemAtShutdown) {
    ManagerFixture f(links_config_default(), quick_timings());
    {
        RunningSupervisor supervisor(f);
        ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 2; }));
        EXPECT_EQ(f.options->own_mmsi.load(), no_mmsi);  // a store without own MMSI
        ASSERT_TRUE(store_own_mmsi(f.store, 257123450).ok());
        EXPECT_TRUE(wait_until([&] { return f.options->own_mmsi.load() == 257123450; }, 3s));
    }
    // After shutdown every link was told to stop.
    auto state = f.manager->lock_state();
    // Leaving the scope shut the supervisor down, and each link entry it left must have its stop
    // flag set.
    for (const auto& [id, entry] : state->links) EXPECT_TRUE(entry.stop->load()) << id;
}

TEST(Supervisor, DropsIdleAutomaticNetworkLinksOnly) {
    LinksConfig config = network_only();
    config.sources = {manual(LinkKind::Tcp, "127.0.0.1", 9)};
    ManagerFixture f(config, quick_timings());
    {
        auto state = f.manager->lock_state();
        for (const char* host : {"10.0.0.7", "10.0.0.8", "10.0.0.9"}) {
            state->discovered.emplace(std::string("tcp:") + host + ":10110", LinkSpec::tcp(host, 10110));
        }
        state->discovered.emplace("gpsd:127.0.0.1:2947", LinkSpec::gpsd("127.0.0.1", 2947));
        // Setting last_discovery an hour ahead keeps a discovery pass from adding or removing
        // discovered entries while the idle drops are watched.
        state->last_discovery = MonotonicClock::now() + 1h;  // no pass in this test
    }
    RunningSupervisor supervisor(f);
    ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 5; }));
    // 10.0.0.8 stays connected; 10.0.0.9 was connected and lost its server.
    f.handle("tcp:10.0.0.8:10110")->lock_status()->state = LinkState::Connected;
    {
        auto lost = f.handle("tcp:10.0.0.9:10110")->lock_status();
        lost->state = LinkState::Retrying;
        lost->since = MonotonicClock::now() + 300ms;
    }
    ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 3; }, 3s));
    EXPECT_EQ(f.link_ids(), (std::vector<std::string>{"tcp:10.0.0.8:10110", "tcp:10.0.0.9:10110", "tcp:127.0.0.1:9"}));
    EXPECT_EQ(f.manager->lock_state()->discovered.size(), 2u);
    ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 2; }, 3s));
    EXPECT_EQ(f.link_ids(), (std::vector<std::string>{"tcp:10.0.0.8:10110", "tcp:127.0.0.1:9"}));
    EXPECT_EQ(f.manager->lock_state()->discovered.size(), 1u);
}

// Each case runs for 1.5 s with a 300 ms interval, so about five passes occur, bounded loosely by
// 3 and 10. A connected manual TCP link stops passes after the first, while a connected gpsd link
// does not. The scanning counter must be back to zero in every case.
TEST(Supervisor, DiscoveryPasses) {
    struct Case {
        const char* what;
        LinksConfig config;
        std::optional<LinkKind> connected;  // a manual link of this kind is connected
        int passes_at_least;
        int passes_at_most;
    };
    LinksConfig no_network = network_only();
    no_network.auto_network = false;
    LinksConfig tcp = network_only();
    tcp.sources = {manual(LinkKind::Tcp, "127.0.0.1", 9)};
    LinksConfig gpsd = network_only();
    gpsd.sources = {manual(LinkKind::Gpsd, std::nullopt, std::nullopt)};
    const Case cases[] = {
        {"every interval", network_only(), std::nullopt, 3, 10},
        {"autoNetwork off", no_network, std::nullopt, 0, 0},
        {"connected tcp: the first pass only", tcp, LinkKind::Tcp, 1, 1},
        {"connected gpsd does not stop it", gpsd, LinkKind::Gpsd, 3, 10},
    };
    for (const Case& c : cases) {
        ManagerFixture f(c.config, quick_timings());
        {
            RunningSupervisor supervisor(f);
            if (c.connected) {
                // The single manual link is marked Connected by hand, since the recording starter
                // never connects anything.
                ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 1; }));
                f.handle(f.link_ids()[0])->lock_status()->state = LinkState::Connected;
            }
            std::this_thread::sleep_for(1500ms);
            EXPECT_EQ(f.manager->lock_state()->scanning, 0u) << c.what;
        }
        EXPECT_GE(f.passes.load(), c.passes_at_least) << c.what;
        EXPECT_LE(f.passes.load(), c.passes_at_most) << c.what;
    }
}

// The pass holds discovery_lock and remembers how many requests it had seen, then blocks until
// released. A save made meanwhile adds a request the pass never saw, so finish_discovery_pass
// leaves it pending and a second pass follows, even with an hour-long interval.
TEST(Supervisor, ASaveDuringARunningPassGetsAnotherPass) {
    // A pass that waits until the test lets it end.
    std::atomic<bool> release{false};
    std::atomic<int> passes{0};
    auto pass = [&](const std::shared_ptr<LinksManager>& manager) {
        std::lock_guard discovery(manager->discovery_lock);
        std::uint64_t seen = 0;
        {
            auto state = manager->lock_state();
            seen = discovery_requests_seen(*state);
        }
        ++passes;
        while (!release && !manager->options->shutdown) std::this_thread::sleep_for(1ms);
        auto state = manager->lock_state();
        finish_discovery_pass(*manager, *state, seen);
    };
    LinkTimings timings = quick_timings();
    timings.discovery_interval = 1h;  // only a request can start a second pass
    ManagerFixture f(network_only(), timings, pass);
    RunningSupervisor supervisor(f);
    ASSERT_TRUE(wait_until([&] { return passes == 1; }));
    LinksConfig config = network_only();
    config.tcp_ports = {10110};
    ASSERT_TRUE(save_links_config(*f.manager, config).ok());
    release = true;
    EXPECT_TRUE(wait_until([&] { return passes == 2; }, 3s));
}

// A device flagged not_nmea loses its link and is recorded in not_nmea_ports. While it stays
// listed it is not tried again. Once it drops out of the list its entry is cleared, and when it
// returns it gets a fresh handle.
TEST(Supervisor, DeviceThatFoundNoNmeaIsTriedAgainAfterItCameBack) {
    LinksConfig config;
    config.auto_udp = false;
    config.auto_network = false;
    ManagerFixture f(config, quick_timings());
    f.serial->set({usb_device("/dev/ttyUSB0")});
    RunningSupervisor supervisor(f);
    ASSERT_TRUE(wait_until([&] { return f.link_ids() == std::vector<std::string>{"serial:/dev/ttyUSB0"}; }));
    const auto first = f.handle("serial:/dev/ttyUSB0");
    first->lock_status()->not_nmea = true;
    ASSERT_TRUE(wait_until([&] { return f.link_ids().empty(); }, 3s));
    EXPECT_TRUE(f.manager->lock_state()->not_nmea_ports.contains("/dev/ttyUSB0"));
    // Still listed: not tried again.
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(f.link_ids().empty());
    // Unplugged, then plugged in again.
    f.serial->set({});
    ASSERT_TRUE(wait_until([&] { return f.manager->lock_state()->not_nmea_ports.empty(); }, 3s));
    f.serial->set({usb_device("/dev/ttyUSB0")});
    ASSERT_TRUE(wait_until([&] { return f.link_ids().size() == 1; }, 3s));
    EXPECT_NE(f.handle("serial:/dev/ttyUSB0"), first);
}

// With an hour-long rescan interval only the first listing happens by itself, so a second listing
// within 2 s can come only from rescan_requested.
TEST(Supervisor, RescanRequestScansInTheNextRound) {
    LinkTimings timings = quick_timings();
    timings.serial_rescan_interval = 1h;
    ManagerFixture f(links_config_default(), timings);
    RunningSupervisor supervisor(f);
    ASSERT_TRUE(wait_until([&] { return f.serial->listings() == 1; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(f.serial->listings(), 1);
    f.manager->rescan_requested = true;
    EXPECT_TRUE(wait_until([&] { return f.serial->listings() == 2; }, 2s));
}

// Real link threads listen on two free loopback ports. One AIS datagram sent to the first port
// must count as one sentence per minute and one live target. Turning auto_udp off must then remove
// both links.
TEST(Supervisor, RealUdpLinksOnLoopback) {
    const std::uint16_t first = sondrel::testing::free_port(SOCK_DGRAM);
    const std::uint16_t second = sondrel::testing::free_port(SOCK_DGRAM);
    LinksConfig config;
    config.udp_ports = {first, second};
    config.auto_network = false;
    ManagerFixture f(config, quick_timings(), {}, spawn_link_thread);
    RunningSupervisor supervisor(f);
    ASSERT_TRUE(wait_until([&] {
        return f.link_ids().size() == 2 && f.handle("udp:" + std::to_string(first))->snapshot().state ==
                                               LinkState::Listening;
    }));
    // listening_udp_port reports the first configured port once its link is Listening.
    EXPECT_EQ(listening_udp_port(*f.manager), first);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = sondrel::testing::loopback_address(first);
    const std::string datagram = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A\r\n";
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
    ASSERT_TRUE(wait_until([&] { return links_status(*f.manager).sentences_per_min == 1; }));
    const auto status = links_status(*f.manager);
    EXPECT_EQ(status.targets_live, 1u);

    // Turning the automatic UDP links off stops both threads.
    LinksConfig off = config;
    off.auto_udp = false;
    ASSERT_TRUE(save_links_config(*f.manager, off).ok());
    // The links are gone as soon as save_links_config returns, so no wait is needed. Their threads
    // sit in retired_threads until each one finishes.
    EXPECT_TRUE(f.link_ids().empty());
    EXPECT_TRUE(wait_until([&] {
        auto state = f.manager->lock_state();
        for (auto& [id, thread] : state->retired_threads) {
            if (!thread.is_finished()) return false;
        }
        return true;
    }));
}

}  // namespace
}  // namespace sondrel::links::testing
