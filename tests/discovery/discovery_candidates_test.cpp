// Which endpoints a discovery pass probes, from the configuration, the
// gateways, the resolved names and the links that already exist.
#include "links/discovery/discovery_candidates.hpp"

#include <gtest/gtest.h>

#include "links/discovery/ipv4_text.hpp"

namespace sondrel::links {
namespace {

// Throws on bad text, so a mistyped literal fails the test instead of quietly becoming some other
// candidate.
std::uint32_t ip(const char* text) {
    const auto address = parse_ipv4(text);
    if (!address) throw std::invalid_argument(text);
    return *address;
}

Candidate tcp(const char* address, std::uint16_t port) { return {ip(address), port, CandidateKind::Tcp}; }
Candidate gpsd(const char* address, std::uint16_t port) { return {ip(address), port, CandidateKind::Gpsd}; }

std::vector<std::string> ids(const std::vector<Candidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& candidate : candidates) out.push_back(candidate_link_id(candidate));
    return out;
}

// The order in which each host's ports are expected to appear.
const std::vector<std::uint16_t> default_ports{10110, 2000, 39150, 1456};

CandidateInputs defaults() {
    CandidateInputs inputs;
    inputs.tcp_ports = default_ports;
    inputs.gpsd_port = 2947;
    return inputs;
}

TEST(Ipv4Text, OnlyTheStrictDottedFormIsAnAddress) {
    EXPECT_EQ(parse_ipv4("192.168.1.1"), 0xc0a80101u);
    EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
    EXPECT_EQ(parse_ipv4("255.255.255.255"), 0xffffffffu);
    for (const char* text : {"10.1", "010.0.0.1", "1.2.3.256", "1.2.3.4.5", "1.2.3.", ".1.2.3", "1..2.3", "a.b.c.d",
                             " 1.2.3.4", "1.2.3.4 ", "1.2.3.+4", ""}) {
        EXPECT_FALSE(parse_ipv4(text).has_value()) << text;
    }
    EXPECT_EQ(ipv4_text(0xc0a80101u), "192.168.1.1");
}

TEST(DiscoveryCandidates, ExtraHostsAreSortedIntoAddressesAddressesWithPortAndNames) {
    const ExtraHosts hosts = classify_extra_hosts(
        {"192.168.4.1:10111", " 10.0.0.5\t", "plotter.local", "bad host", "plotter.local:10112", "10.0.0.6:70000",
         "10.0.0.7:", "\xe2\x80\x83" "10.0.0.8", "gw\xc2\xa0" "2"});
    EXPECT_EQ(hosts.addresses, (std::vector<std::uint32_t>{ip("10.0.0.5"), ip("10.0.0.8")}));
    EXPECT_EQ(hosts.addresses_with_port, (std::vector<AddressWithPort>{{ip("192.168.4.1"), 10111}}));
    // Not an address with a port: names, which the resolver splits itself;
    // a no-break space inside makes a text no host at all.
    EXPECT_EQ(hosts.names,
              (std::vector<std::string>{"plotter.local", "plotter.local:10112", "10.0.0.6:70000", "10.0.0.7:"}));
}

// The name labels the test, change edits defaults(), and expected lists the candidates in order.
struct CandidateCase {
    const char* name;
    std::function<void(CandidateInputs&)> change;
    std::vector<Candidate> expected;
};

class CandidateOrder : public ::testing::TestWithParam<CandidateCase> {};

// Comparing whole id lists checks order, content and the absence of repeats at once.
TEST_P(CandidateOrder, CandidatesComeInTheirOrderWithoutRepeats) {
    CandidateInputs inputs = defaults();
    GetParam().change(inputs);
    EXPECT_EQ(ids(build_candidates(inputs)), ids(GetParam().expected));
}

// Loopback on every default port; in every case that probes it, it comes first.
const std::vector<Candidate> local_four{tcp("127.0.0.1", 10110), tcp("127.0.0.1", 2000), tcp("127.0.0.1", 39150),
                                        tcp("127.0.0.1", 1456)};

std::vector<Candidate> with(std::vector<Candidate> head, const std::vector<Candidate>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateOrder,
    ::testing::Values(
        CandidateCase{"OneGatewayGivesNineProbes",
                      [](CandidateInputs& in) { in.gateways = {ip("192.168.1.1")}; },
                      with(local_four, {tcp("192.168.1.1", 10110), tcp("192.168.1.1", 2000),
                                        tcp("192.168.1.1", 39150), tcp("192.168.1.1", 1456),
                                        gpsd("127.0.0.1", 2947)})},
        CandidateCase{"APublicGatewayIsNotProbed",
                      [](CandidateInputs& in) { in.gateways = {ip("100.64.0.1"), ip("172.32.0.1")}; },
                      with(local_four, {gpsd("127.0.0.1", 2947)})},
        CandidateCase{"ExtraAddressOnEveryPortAndAddressWithPortOnItsOwn",
                      [](CandidateInputs& in) {
                          // Each plain extra address gets every configured port. The address with
                          // a port gets only its own 10111. "bad host" adds nothing.
                          in.tcp_ports = {10110, 2000};
                          in.extra_hosts = classify_extra_hosts({"192.168.4.1:10111", "10.0.0.5", "bad host"});
                      },
                      {tcp("127.0.0.1", 10110), tcp("127.0.0.1", 2000), tcp("10.0.0.5", 10110),
                       tcp("10.0.0.5", 2000), tcp("192.168.4.1", 10111), gpsd("127.0.0.1", 2947)}},
        CandidateCase{"ResolvedNamesFollowTheExtraAddresses",
                      [](CandidateInputs& in) {
                          in.tcp_ports = {10110};
                          in.gateways = {ip("10.0.0.1")};
                          in.extra_hosts = classify_extra_hosts({"10.0.0.9:5000", "172.16.0.3", "plotter.local"});
                          in.resolved = {ResolvedHost{{ip("192.168.7.7"), ip("8.8.8.8")}, std::nullopt},
                                         ResolvedHost{{ip("192.168.7.8")}, 6000},
                                         ResolvedHost{{ip("192.168.7.9")}, 0}};
                      },
                      {tcp("127.0.0.1", 10110), tcp("10.0.0.1", 10110), tcp("172.16.0.3", 10110),
                       tcp("192.168.7.7", 10110), tcp("10.0.0.9", 5000), tcp("192.168.7.8", 6000),
                       gpsd("127.0.0.1", 2947)}},
        CandidateCase{"AnExistingLinkIsNotProbedWhateverItsOrigin",
                      [](CandidateInputs& in) {
                          // Ids filter a candidate whatever produced it; the gpsd id removes the
                          // gpsd candidate too. "tcp:plotter.local:2000" matches no candidate
                          // here.
                          in.gateways = {ip("192.168.1.1")};
                          in.existing_link_ids = {"tcp:192.168.1.1:10110", "gpsd:127.0.0.1:2947",
                                                  "tcp:plotter.local:2000"};
                      },
                      with(local_four, {tcp("192.168.1.1", 2000), tcp("192.168.1.1", 39150),
                                        tcp("192.168.1.1", 1456)})},
        CandidateCase{"RepeatsPortZeroAndNoGpsdPort",
                      [](CandidateInputs& in) {
                          in.tcp_ports = {0, 10110};
                          in.gateways = {ip("127.0.0.1")};
                          in.extra_hosts = classify_extra_hosts({"127.0.0.1:10110", "127.0.0.1:0"});
                          in.gpsd_port = 0;
                      },
                      {tcp("127.0.0.1", 10110)}},
        CandidateCase{"NoTcpPortsLeaveTheGpsdCandidate",
                      [](CandidateInputs& in) {
                          // With no ports even the gateway gets no TCP candidate, but gpsd stays.
                          in.tcp_ports = {};
                          in.gateways = {ip("192.168.1.1")};
                      },
                      {gpsd("127.0.0.1", 2947)}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// 1000 ports on two hosts. Loopback ports 1 and 2 are dropped as existing, so the kept TCP
// candidates are loopback 3 to 258, which is 256 of them. No gateway candidate fits, and gpsd
// comes after the cap.
TEST(DiscoveryCandidates, AtMost256TcpCandidatesAPassPlusTheGpsdOne) {
    CandidateInputs inputs = defaults();
    inputs.tcp_ports.clear();
    for (std::uint16_t port = 1; port <= 1000; ++port) inputs.tcp_ports.push_back(port);
    inputs.gateways = {ip("192.168.1.1")};
    // Links that exist are dropped before the limit is counted.
    inputs.existing_link_ids = {"tcp:127.0.0.1:1", "tcp:127.0.0.1:2"};

    const auto candidates = build_candidates(inputs);
    ASSERT_EQ(candidates.size(), max_tcp_candidates + 1);
    EXPECT_EQ(candidates.front(), tcp("127.0.0.1", 3));
    EXPECT_EQ(candidates[max_tcp_candidates - 1], tcp("127.0.0.1", 258));
    EXPECT_EQ(candidates.back(), gpsd("127.0.0.1", 2947));
}

// 65,535 ports on 201 hosts would be 13,172,535 TCP candidates. The count must still be the cap
// plus gpsd.
TEST(DiscoveryCandidates, AFullPortRangeOnManyHostsStaysAtTheLimit) {
    CandidateInputs inputs = defaults();
    inputs.tcp_ports.clear();
    for (std::uint32_t port = 1; port <= 65535; ++port) inputs.tcp_ports.push_back(static_cast<std::uint16_t>(port));
    for (std::uint32_t host = 1; host <= 200; ++host) inputs.gateways.push_back(ip("10.0.0.0") + host);
    const auto candidates = build_candidates(inputs);
    EXPECT_EQ(candidates.size(), max_tcp_candidates + 1);
}

}  // namespace
}  // namespace sondrel::links
