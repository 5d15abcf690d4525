// Discovery across a real network link: two network namespaces made by the
// test, joined by a veth pair. The far end is the near namespace's default
// gateway and runs a fake NMEA server; a pass in the near namespace, with
// the system's own gateway list, finds it there and its automatic link
// connects. The near side runs in a child process (this program again, one
// test selected) that enters its namespace before it starts any thread:
// the routing table the gateway list reads is the process's own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "discovery/fake_nmea_server.hpp"
#include "links/discovery/discovery_scan.hpp"
#include "links/discovery/gateway_addresses.hpp"
#include "discovery/network_namespaces.hpp"
#include "links/link_test_support.hpp"
#include "links_manager/manager_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::NamespacePair;

constexpr const char* near_namespace_variable = "SONDREL_TEST_NEAR_NETNS";
constexpr const char* server_port_variable = "SONDREL_TEST_FAR_PORT";

// The child's result: its exit status and what it wrote.
int run_near_side(const std::string& near_namespace, std::uint16_t port) {
    std::vector<std::string> arguments{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=DiscoveryNamespaces.DISABLED_NearSide"};
    std::vector<std::string> variables{std::string(near_namespace_variable) + "=" + near_namespace,
                                       std::string(server_port_variable) + "=" + std::to_string(port)};
    for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(DiscoveryNamespaces, AServerAtTheDefaultGatewayIsFoundAndConnected) {
    if (::geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
    NamespacePair namespaces;
    ASSERT_TRUE(namespaces.ready()) << "the namespaces and the veth pair could not be made";

    // The server's socket is opened by a thread inside the far namespace
    // and stays there; this thread stays where it was.
    std::unique_ptr<testing::FakeNmeaServer> server;
    std::thread([&] {
        if (testing::enter_network_namespace(namespaces.far_path())) {
            server = std::make_unique<testing::FakeNmeaServer>(
                NamespacePair::far_address_number,
                testing::ServerScript{{{0ms, testing::rmc_fix + "\r\n"}}, false, testing::vdm_position + "\r\n", 30ms});
        }
    }).join();
    ASSERT_TRUE(server) << "no server in the far namespace";

    EXPECT_EQ(run_near_side(namespaces.near_path(), server->port()), 0);
    EXPECT_EQ(server->connections(), 1) << "one connection: the probe's, carried on by the link";
}

// The near side, run only as the child of the test above.
TEST(DiscoveryNamespaces, DISABLED_NearSide) {
    const char* near_namespace = std::getenv(near_namespace_variable);
    const char* port_text = std::getenv(server_port_variable);
    if (!near_namespace || !port_text) GTEST_SKIP() << "run by AServerAtTheDefaultGatewayIsFoundAndConnected";
    ASSERT_TRUE(testing::enter_network_namespace(near_namespace));
    const auto port = static_cast<std::uint16_t>(std::atoi(port_text));

    ASSERT_EQ(gateway_addresses(), std::vector<Ipv4Address>{NamespacePair::far_address_number});

    testing::TempDir dir;
    AisStore store = testing::open_test_store(dir);
    LinkTimings timings = testing::short_timings();
    timings.gpsd_port = 0;
    LinksConfig config = links_config_default();
    config.auto_udp = false;
    config.auto_serial = false;
    config.tcp_ports = {port};
    LinksManagerParts parts;
    parts.options = std::make_shared<LinksOptions>(store, timings);
    parts.serial_ports_access = std::make_shared<testing::FakeSerialPorts>();
    // The default pass: the system's gateways and resolver.
    auto manager = make_links_manager(config, std::move(parts));

    ++manager->lock_state()->scanning;
    manager->discovery_pass(manager);

    const std::string id = "tcp:192.168.77.1:" + std::to_string(port);
    std::shared_ptr<LinkHandle> handle;
    std::shared_ptr<std::atomic<bool>> stop;
    std::optional<ThreadHandle> thread;
    {
        auto state = manager->lock_state();
        ASSERT_TRUE(state->links.contains(id)) << "the server at the gateway was not found";
        handle = state->links.at(id).handle;
        stop = state->links.at(id).stop;
        thread = std::move(state->links.at(id).thread);
        EXPECT_EQ(state->links.at(id).origin, LinkOrigin::Auto);
    }
    EXPECT_TRUE(testing::wait_until([&] {
        const auto status = handle->snapshot();
        return status.state == LinkState::Connected && status.ais_messages >= 2;
    }));
    EXPECT_EQ(handle->label, "WiFi 192.168.77.1:" + std::to_string(port));
    EXPECT_TRUE(testing::wait_until([&] { return !testing::stored_targets(store).empty(); }));
    *stop = true;
    if (thread) thread->join();
}

}  // namespace
}  // namespace sondrel::links
