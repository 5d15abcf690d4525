// Whole discovery passes over a links manager: servers found become
// automatic links that start from the probe's connection; the bookkeeping
// at the end of a pass; passes one at a time; the configuration switched
// off or a new pass asked for while a pass runs.
#include "links/discovery/discovery_scan.hpp"

#include <gtest/gtest.h>

#include "discovery/fake_nmea_server.hpp"
#include "links/discovery/ipv4_text.hpp"
#include "links/discovery/resolve_host.hpp"
#include "links/link_test_support.hpp"
#include "links_manager/manager_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::FakeNmeaServer;

LinkTimings pass_timings() {
    LinkTimings timings = testing::short_timings();
    timings.probe_connect_timeout = 200ms;
    timings.probe_read_window = 500ms;
    timings.gpsd_port = 0;  // no local gpsd candidate unless a test asks for one
    return timings;
}

const testing::ServerScript nmea_stream{{{0ms, testing::rmc_fix + "\r\n"}}, false,
                                        testing::vdm_position + "\r\n", 30ms};

// A manager over a temporary store whose only discovery input is what the
// test configures: no gateways, no serial devices, no UDP listeners.
class DiscoveryPassTest : public ::testing::Test {
protected:
    // Builds the manager under test with UDP and serial discovery forced off, no serial ports and
    // an empty gateway list. The only candidates are then the extra hosts and ports in `config`,
    // and names go through `environment`'s resolver. Each test calls it once, before `run_pass`.
    void make_manager(LinksConfig config, DiscoveryEnvironment environment = {},
                      LinkTimings timings = pass_timings()) {
        config.auto_udp = false;
        config.auto_serial = false;
        store_.emplace(testing::open_test_store(dir_));
        LinksManagerParts parts;
        parts.options = std::make_shared<LinksOptions>(*store_, std::move(timings));
        parts.serial_ports_access = std::make_shared<testing::FakeSerialPorts>();
        parts.gateway_addresses = [] { return std::vector<Ipv4Address>{}; };
        parts.discovery_pass = make_discovery_pass(std::move(environment));
        manager_ = make_links_manager(std::move(config), std::move(parts));
    }

    // Takes every link out of the state and flags it to stop while holding the lock, then joins
    // the threads after the lock is released. No link thread is waited on while the state lock is
    // held.
    void TearDown() override {
        if (!manager_) return;
        manager_->options->shutdown = true;
        std::vector<ThreadHandle> threads;
        {
            auto state = manager_->lock_state();
            for (auto& [id, entry] : state->links) {
                *entry.stop = true;
                if (entry.thread) threads.push_back(std::move(*entry.thread));
            }
            state->links.clear();
        }
        for (auto& thread : threads) thread.join();
    }

    // What ais_links_scan does: announce the pass, run it here.
    void run_pass() {
        // The pass expects to be announced before it runs. It takes back one announcement when it
        // ends, which is why `scanning` returns to 0 in the tests below.
        ++manager_->lock_state()->scanning;
        manager_->discovery_pass(manager_);
    }

    // Returns nullopt when no link has this id. The snapshot is taken while the state lock is
    // held.
    std::optional<LinkStatusBlock> link_status(const std::string& id) {
        auto state = manager_->lock_state();
        const auto entry = state->links.find(id);
        if (entry == state->links.end()) return std::nullopt;
        return entry->second.handle->snapshot();
    }

    // Members are destroyed in reverse order: the manager, whose options refer to `*store_`, goes
    // before the store, and the store goes before its directory.
    testing::TempDir dir_;
    std::optional<AisStore> store_;
    std::shared_ptr<LinksManager> manager_;
};

// The default configuration with its TCP ports and extra hosts replaced, so a test controls
// exactly which endpoints a pass may probe.
LinksConfig probing(std::vector<std::string> extra_hosts, std::vector<std::uint16_t> tcp_ports = {}) {
    LinksConfig config = links_config_default();
    config.tcp_ports = std::move(tcp_ports);
    config.extra_hosts = std::move(extra_hosts);
    return config;
}

// Builds "address:port" text, the form an extra host entry takes when it names its own port.
std::string endpoint(const char* address, std::uint16_t port) { return std::string(address) + ":" + std::to_string(port); }

TEST_F(DiscoveryPassTest, AServerFoundBecomesAnAutomaticLinkOnTheProbesConnection) {
    FakeNmeaServer server(0x7f000021, nmea_stream);
    // Accepts connections but never sends anything, so its probe finds no NMEA and it must not be
    // among the discovered servers.
    FakeNmeaServer silent(0x7f000022, {{}, false, {}, 50ms});
    make_manager(probing({endpoint("127.0.0.33", server.port()), endpoint("127.0.0.34", silent.port())}));
    run_pass();

    // Automatic link ids take the form "tcp:<address>:<port>", with the address as it was probed.
    const std::string id = "tcp:127.0.0.33:" + std::to_string(server.port());
    {
        auto state = manager_->lock_state();
        EXPECT_EQ(state->scanning, 0u);
        EXPECT_TRUE(state->last_discovery.has_value());
        EXPECT_TRUE(state->last_scan_at.has_value());
        EXPECT_TRUE(state->handoffs.empty()) << "the hand-off went to the new link";
        ASSERT_EQ(state->discovered.size(), 1u);
        EXPECT_EQ(state->discovered.begin()->first, id);
        EXPECT_EQ(state->discovered.begin()->second, LinkSpec::tcp("127.0.0.33", server.port()));
        ASSERT_TRUE(state->links.contains(id));
        EXPECT_EQ(state->links.at(id).origin, LinkOrigin::Auto);
    }
    ASSERT_TRUE(testing::wait_until([&] {
        const auto status = link_status(id);
        return status && status->state == LinkState::Connected && status->ais_messages >= 2;
    }));
    // A second connection would mean the link reconnected instead of taking over the probe's
    // socket.
    EXPECT_EQ(server.connections(), 1) << "the link carried on with the probe's connection";
    EXPECT_FALSE(testing::stored_targets(*store_).empty());
}

TEST_F(DiscoveryPassTest, APassWithNothingToFindStillSetsItsBookkeeping) {
    make_manager(probing({}));
    // With this announcement, `run_pass` raises `scanning` to 2. The pass takes back only its own,
    // leaving 1, and still records both timestamps even though it probed nothing.
    manager_->lock_state()->scanning = 1;  // another pass announced as well
    run_pass();
    auto state = manager_->lock_state();
    EXPECT_EQ(state->scanning, 1u);
    EXPECT_TRUE(state->last_discovery.has_value());
    EXPECT_TRUE(state->last_scan_at.has_value());
    EXPECT_TRUE(state->discovered.empty());
}

TEST_F(DiscoveryPassTest, WithNetworkDiscoveryOffNothingIsProbed) {
    FakeNmeaServer server(0x7f000023, nmea_stream);
    LinksConfig config = probing({endpoint("127.0.0.35", server.port())});
    config.auto_network = false;
    make_manager(config);
    run_pass();
    // With `auto_network` off, the server sees no connection at all. The pass still ends its
    // announcement and stamps `last_scan_at`.
    EXPECT_EQ(server.connections(), 0);
    auto state = manager_->lock_state();
    EXPECT_EQ(state->scanning, 0u);
    EXPECT_TRUE(state->last_scan_at.has_value());
}

TEST_F(DiscoveryPassTest, SwitchingNetworkDiscoveryOffDuringAPassAddsNothingAndClosesTheConnections) {
    FakeNmeaServer server(0x7f000024, nmea_stream);
    std::weak_ptr<LinksManager> weak;
    DiscoveryEnvironment environment;
    // The name is resolved after the pass copied the configuration and
    // before it probes: the moment to switch discovery off.
    environment.resolver = [&weak](std::string_view) {
        if (auto manager = weak.lock()) manager->lock_state()->config.auto_network = false;
        return ResolvedHost{};
    };
    make_manager(probing({endpoint("127.0.0.36", server.port()), "switch.off"}), environment);
    // Set only now, because the manager does not exist until `make_manager` returns.
    weak = manager_;
    run_pass();

    EXPECT_EQ(server.connections(), 1) << "the probe found the server";
    // The close is waited for rather than checked at once, because the server only counts it when
    // its read sees the end of the stream.
    EXPECT_TRUE(testing::wait_until([&] { return server.closed_connections() == 1; }))
        << "and its connection was closed";
    auto state = manager_->lock_state();
    EXPECT_TRUE(state->discovered.empty());
    EXPECT_TRUE(state->handoffs.empty());
    EXPECT_TRUE(state->links.empty());
    EXPECT_EQ(state->scanning, 0u);
}

TEST_F(DiscoveryPassTest, ANameThatDoesNotResolveInTimeAddsNothing) {
    FakeNmeaServer server(0x7f000025, nmea_stream);
    DiscoveryEnvironment environment;
    // The pass gives up on names after 200 ms, while this resolver answers only after 700 ms. The
    // server's port is listed in `tcp_ports` so the name would have had a port to be probed on.
    environment.resolve_wait = 200ms;
    const std::uint16_t port = server.port();
    environment.resolver = [](std::string_view) {
        std::this_thread::sleep_for(700ms);
        return ResolvedHost{{0x7f000025}, std::nullopt};
    };
    make_manager(probing({"slow.name"}, {port}), environment);
    run_pass();
    auto state = manager_->lock_state();
    EXPECT_TRUE(state->discovered.empty());
    EXPECT_TRUE(state->last_scan_at.has_value());
    EXPECT_EQ(server.connections(), 0);
    // The pass stopped waiting at about 200 ms, leaving roughly 500 ms of the resolver's 700 ms
    // sleep. 600 ms covers that.
    std::this_thread::sleep_for(600ms);  // the resolver thread ends on its own
}

TEST_F(DiscoveryPassTest, AResolvedNameIsProbedUnderItsAddress) {
    FakeNmeaServer server(0x7f000026, nmea_stream);
    DiscoveryEnvironment environment;
    environment.resolver = [](std::string_view text) {
        // Answers with a fixed address and the port parsed from the name's text. The discovered id
        // must then carry the dotted address, not "plotter.local".
        return ResolvedHost{{0x7f000026}, split_host_port(text).port};
    };
    make_manager(probing({"plotter.local:" + std::to_string(server.port())}), environment);
    run_pass();
    auto state = manager_->lock_state();
    EXPECT_TRUE(state->discovered.contains("tcp:127.0.0.38:" + std::to_string(server.port())));
}

TEST_F(DiscoveryPassTest, TwoPassesAtOnceRunOneAfterTheOther) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    DiscoveryEnvironment environment;
    environment.resolver = [&running, &most](std::string_view) {
        // `running` counts resolvers in flight, and `most` keeps its highest value. On failure,
        // `compare_exchange_weak` reloads `seen`, and the loop ends once `now` is no longer above
        // it.
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // The 150 ms sleep keeps a resolver in flight long enough that two overlapping passes
        // would push `most` to 2.
        std::this_thread::sleep_for(150ms);
        --running;
        return ResolvedHost{};
    };
    make_manager(probing({"one.name"}), environment);
    std::thread first([&] { run_pass(); });
    std::thread second([&] { run_pass(); });
    first.join();
    second.join();
    EXPECT_EQ(most.load(), 1) << "the second pass waited for the first";
    EXPECT_EQ(manager_->lock_state()->scanning, 0u);
}

TEST_F(DiscoveryPassTest, ARequestForAPassWhileOneRunsLeavesAPassDue) {
    std::weak_ptr<LinksManager> weak;
    std::atomic<bool> saved{false};
    DiscoveryEnvironment environment;
    // A save of new ports lands while the first pass resolves.
    environment.resolver = [&weak, &saved](std::string_view) {
        // `exchange` lets only the first resolver call ask for a new pass. The second pass calls
        // the resolver too but asks for nothing.
        if (auto manager = weak.lock(); manager && !saved.exchange(true)) request_discovery(*manager->lock_state());
        return ResolvedHost{};
    };
    make_manager(probing({"during.save"}), environment);
    weak = manager_;
    run_pass();
    {
        auto state = manager_->lock_state();
        // A request that arrives while a pass runs keeps `last_discovery` unset, which marks
        // another pass as due. The scan time is still recorded.
        EXPECT_FALSE(state->last_discovery.has_value()) << "the save still gets its pass";
        EXPECT_TRUE(state->last_scan_at.has_value());
    }
    run_pass();  // that next pass, with no new request, is the last one due
    EXPECT_TRUE(manager_->lock_state()->last_discovery.has_value());
}

TEST_F(DiscoveryPassTest, AnEndpointWithALinkIsNotProbed) {
    FakeNmeaServer server(0x7f000027, nmea_stream);
    LinksConfig config = probing({endpoint("127.0.0.39", server.port())});
    ManualSource manual;
    manual.id = "mine";
    manual.kind = LinkKind::Tcp;
    manual.enabled = false;
    manual.host = "127.0.0.39";
    manual.port = server.port();
    // A manual TCP source on the same host and port as the extra host, left disabled.
    config.sources.push_back(manual);
    make_manager(config);
    // Runs before the pass, so the manual source is known to the manager when the pass picks its
    // candidates.
    start_links(*manager_, *manager_->lock_state());
    run_pass();
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(manager_->lock_state()->discovered.empty());
}

}  // namespace
}  // namespace sondrel::links
