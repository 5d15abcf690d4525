// Ids, endpoint texts and address texts of links: the keys under which links
// are found again, and what the user reads.
#include <gtest/gtest.h>

#include <thread>

#include "links/endpoint_text.hpp"
#include "links/link_ids.hpp"
#include "links/link_options.hpp"
#include "links/worker/monotonic_seconds.hpp"

namespace sondrel::links {
namespace {

// One row of the spec table: a spec, the id that link_id must return for it, and the text that
// endpoint_text must return.
struct SpecCase {
    LinkSpec spec;
    std::string id;
    std::string endpoint;
};

TEST(LinkIds, IdAndEndpointOfEverySpecKind) {
    const SpecCase cases[] = {
        {LinkSpec::udp(10110), "udp:10110", "0.0.0.0:10110"},
        {LinkSpec::tcp("192.168.1.20", 10110), "tcp:192.168.1.20:10110", "192.168.1.20:10110"},
        {LinkSpec::tcp("::1", 10110), "tcp:::1:10110", "[::1]:10110"},
        {LinkSpec::tcp("plotter.local", 2000), "tcp:plotter.local:2000", "plotter.local:2000"},
        {LinkSpec::gpsd("127.0.0.1", 2947), "gpsd:127.0.0.1:2947", "127.0.0.1:2947"},
        {LinkSpec::gpsd("fe80:0:0:0:0:0:0:1", 2947), "gpsd:fe80:0:0:0:0:0:0:1:2947", "[fe80::1]:2947"},
        {LinkSpec::serial("/dev/cu.usbserial-10", {}, 4800), "serial:/dev/cu.usbserial-10",
         "/dev/cu.usbserial-10 @ 4800"},
        {LinkSpec::serial("/dev/cu.usbserial-10", {38400, 4800}, 0), "serial:/dev/cu.usbserial-10",
         "/dev/cu.usbserial-10 @ 38400"},
        {LinkSpec::serial("/dev/cu.usbserial-10", {}, 0), "serial:/dev/cu.usbserial-10",
         "/dev/cu.usbserial-10 @ 38400"},
    };
    // The id is streamed with the endpoint check so that a failure names its case.
    for (const auto& c : cases) {
        EXPECT_EQ(link_id(c.spec), c.id);
        EXPECT_EQ(endpoint_text(c.spec), c.endpoint) << c.id;
    }
}

// Kind, host and port take part in equality, and so does the serial rate list, position by
// position, and the fixed rate.
TEST(LinkSpecs, KindsAndEquality) {
    EXPECT_EQ(LinkSpec::udp(1).kind(), LinkKind::Udp);
    EXPECT_EQ(LinkSpec::tcp("a", 1).kind(), LinkKind::Tcp);
    EXPECT_EQ(LinkSpec::serial("a", {}, 1).kind(), LinkKind::Serial);
    EXPECT_EQ(LinkSpec::gpsd("a", 1).kind(), LinkKind::Gpsd);
    // A gpsd and a tcp link to one endpoint are different links.
    EXPECT_NE(LinkSpec::tcp("a", 1), LinkSpec::gpsd("a", 1));
    EXPECT_EQ(LinkSpec::tcp("a", 1), LinkSpec::tcp("a", 1));
    // The rates are compared in order.
    EXPECT_NE(LinkSpec::serial("/dev/x", {4800, 38400}, 0), LinkSpec::serial("/dev/x", {38400, 4800}, 0));
    EXPECT_EQ(LinkSpec::serial("/dev/x", {4800, 38400}, 0), LinkSpec::serial("/dev/x", {4800, 38400}, 0));
    EXPECT_NE(LinkSpec::serial("/dev/x", {}, 4800), LinkSpec::serial("/dev/x", {}, 9600));
}

// Each kind's text parses back to that kind. Parsing is case-sensitive, so "UDP" gives nullopt.
TEST(LinkSpecs, KindAndOriginTexts) {
    for (const auto kind : {LinkKind::Udp, LinkKind::Tcp, LinkKind::Serial, LinkKind::Gpsd}) {
        EXPECT_EQ(parse_link_kind(link_kind_text(kind)), kind);
    }
    EXPECT_EQ(link_kind_text(LinkKind::Serial), "serial");
    EXPECT_EQ(parse_link_kind("UDP"), std::nullopt);
    EXPECT_EQ(link_origin_text(LinkOrigin::Manual), "manual");
    EXPECT_EQ(link_origin_text(LinkOrigin::Auto), "auto");
}

// The expected forms use lowercase hex with no leading zeros. Only a run of two or more zero
// groups becomes "::", and "::" that stands for a single group is written out as a 0. A dotted
// tail appears only for ::ffff: addresses. Bracketed, scoped, IPv4 and host texts, and the empty
// host, pass through unchanged.
TEST(HostPortText, Ipv6LiteralsInCanonicalForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"::1", "[::1]:7"},
        {"::", "[::]:7"},
        {"2001:DB8:0:0:0:0:0:1", "[2001:db8::1]:7"},
        // A single zero group is not shortened.
        {"2001:db8:0:1:1:1:1:1", "[2001:db8:0:1:1:1:1:1]:7"},
        // The longer run is shortened; on a tie the first.
        {"2001:0:0:1:0:0:0:1", "[2001:0:0:1::1]:7"},
        {"2001:db8:0:0:1:0:0:1", "[2001:db8::1:0:0:1]:7"},
        {"0002:0000:0000:0000:0000:0000:0000:0001", "[2::1]:7"},
        // IPv4-mapped keeps its dotted tail; the old IPv4-compatible form does not.
        {"::ffff:192.0.2.1", "[::ffff:192.0.2.1]:7"},
        {"::FFFF:c000:0201", "[::ffff:192.0.2.1]:7"},
        {"::192.0.2.1", "[::c000:201]:7"},
        {"::1:2:3:4:5:6:7", "[0:1:2:3:4:5:6:7]:7"},
        {"1:2:3:4:5:6:7::", "[1:2:3:4:5:6:7:0]:7"},
        // Not IPv6 literals: kept as given.
        {"192.168.1.1", "192.168.1.1:7"},
        {"[::1]", "[::1]:7"},
        {"fe80::1%eth0", "fe80::1%eth0:7"},
        {"host.example", "host.example:7"},
        {"", ":7"},
    };
    for (const auto& [host, text] : cases) EXPECT_EQ(host_port_text(host, 7), text) << host;
    // The explicit length of 5 keeps the NUL and the byte after it in the view. Such a host is not
    // taken as an IPv6 literal and comes back byte for byte, followed by ":7".
    EXPECT_EQ(host_port_text(std::string_view("::1\0x", 5), 7), std::string("::1\0x:7", 7));
}

TEST(PrivateIpv4, Ranges) {
    // Packs four octets into one host-order value, so ip(10, 0, 0, 1) is 0x0A000001.
    auto ip = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return (a << 24) | (b << 16) | (c << 8) | d;
    };
    const std::pair<std::uint32_t, bool> cases[] = {
        {ip(10, 0, 0, 1), true},        {ip(10, 255, 255, 255), true}, {ip(11, 0, 0, 1), false},
        {ip(127, 0, 0, 2), true},       {ip(172, 16, 0, 1), true},     {ip(172, 31, 255, 255), true},
        {ip(172, 15, 0, 1), false},     {ip(172, 32, 0, 1), false},    {ip(192, 168, 0, 1), true},
        {ip(192, 169, 0, 1), false},    {ip(169, 254, 10, 1), true},   {ip(169, 253, 0, 1), false},
        {ip(8, 8, 8, 8), false},        {ip(0, 0, 0, 0), false},       {ip(255, 255, 255, 255), false},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(is_private_ipv4(address), expected) << address;
}

TEST(MonotonicSeconds, StartsAtZeroAndNeverGoesDown) {
    // Each test program is its own process, so this is the first call.
    EXPECT_EQ(monotonic_seconds(), 0u);
    // The loop checks only that the value never decreases over 1000 calls; equal readings pass.
    std::uint64_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto now = monotonic_seconds();
        EXPECT_GE(now, last);
        last = now;
    }
}

// A default-built store is enough here because only the defaults of the options are checked.
TEST(LinksOptions, DefaultTimingsAndEmptySlots) {
    const LinksOptions options{AisStore{}};
    EXPECT_EQ(options.timings.retry_delays.size(), 5u);
    EXPECT_EQ(options.timings.retry_delays.back(), std::chrono::seconds(30));
    EXPECT_EQ(options.timings.udp_read_timeout, std::chrono::milliseconds(500));
    EXPECT_EQ(options.timings.gpsd_port, 2947);
    // Both MMSI slots start empty, and mmsi_of_slot turns the empty marker into nullopt. The next
    // line shows that 0xFFFFFFFF is a real MMSI rather than that marker.
    EXPECT_EQ(mmsi_of_slot(options.own_mmsi.load()), std::nullopt);
    EXPECT_EQ(mmsi_of_slot(options.vdo_mmsi.load()), std::nullopt);
    EXPECT_EQ(mmsi_of_slot(0xFFFFFFFFu), 0xFFFFFFFFu);
    // The shared shutdown flag starts cleared, so no link would stop at once.
    EXPECT_FALSE(options.shutdown.load());
}

}  // namespace
}  // namespace sondrel::links
