// Gateway addresses: the routing-table reader on fixed tables, and once the
// system implementation inside a private network namespace with a veth pair
// and a default route (no packet is sent).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "links/discovery/gateway_addresses.hpp"
#include "links/discovery/ipv4_text.hpp"

namespace sondrel::links {
namespace {

constexpr Ipv4Address ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// Two interfaces with gateways 192.168.1.1 and 10.0.0.1, a third (down in
// the tests) with 172.16.0.1, a network route, a host route, a route without
// the gateway flag, a second default on eth0 with the same gateway, a
// malformed line.
constexpr std::string_view kTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "wlan0\t00000000\t0100000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "wlan0\t0500000A\t0100000A\t0007\t0\t0\t600\tFFFFFFFF\t0\t0\t0\n"
    "usb0\t00000000\t010010AC\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
    "tun0\t00000000\t020010AC\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
    "broken\t0000\tzz\n";

TEST(GatewayAddresses, DefaultRoutesOfTheTable) {
    EXPECT_EQ(parse_default_routes(kTable),
              (std::vector<DefaultRoute>{{"eth0", ip(192, 168, 1, 1)},
                                         {"wlan0", ip(10, 0, 0, 1)},
                                         {"usb0", ip(172, 16, 0, 1)},
                                         {"eth0", ip(192, 168, 1, 1)}}));
    EXPECT_TRUE(parse_default_routes("").empty());
    EXPECT_TRUE(parse_default_routes("Iface\tDestination\n").empty());
}

TEST(GatewayAddresses, OnlyInterfacesThatAreUpSortedOnce) {
    const auto routes = parse_default_routes(kTable);
    EXPECT_EQ(gateways_of_interfaces(routes, {"eth0", "wlan0"}),
              (std::vector<Ipv4Address>{ip(10, 0, 0, 1), ip(192, 168, 1, 1)}));
    EXPECT_TRUE(gateways_of_interfaces(routes, {"lo"}).empty());
    EXPECT_EQ(ipv4_text(ip(10, 0, 0, 1)), "10.0.0.1");
}

// Runs `body` in a child process inside a new network namespace; the child
// exits with the body's code. Skips when namespaces are not allowed.
int in_new_network_namespace(int (*body)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

int gateways_of_a_veth_pair() {
    const char* setup =
        "ip link set lo up && "
        "ip link add sondrel0 type veth peer name sondrel1 && "
        "ip addr add 10.77.0.2/24 dev sondrel0 && ip link set sondrel0 up && ip link set sondrel1 up && "
        "ip route add default via 10.77.0.1 dev sondrel0";
    if (std::system(setup) != 0) return 77;
    // The peer has no address and no route: only sondrel0's gateway counts,
    // and loopback never does.
    const auto gateways = gateway_addresses();
    return gateways == std::vector<Ipv4Address>{ip(10, 77, 0, 1)} ? 0 : 1;
}

int no_gateway_when_down() {
    if (std::system("ip link add sondrel0 type veth peer name sondrel1 && "
                    "ip addr add 10.77.0.2/24 dev sondrel0 && ip link set sondrel0 up && "
                    "ip route add default via 10.77.0.1 dev sondrel0 && ip link set sondrel0 down") != 0) {
        return 77;
    }
    return gateway_addresses().empty() ? 0 : 1;
}

TEST(GatewayAddresses, SystemListInAPrivateNamespace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
    for (auto body : {gateways_of_a_veth_pair, no_gateway_when_down}) {
        const int code = in_new_network_namespace(body);
        if (code == 77) GTEST_SKIP() << "network namespaces or veth pairs are not available here";
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
}  // namespace sondrel::links
