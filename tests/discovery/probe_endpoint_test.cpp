// One discovery probe against fake servers on loopback addresses: only a
// sentence with a correct checksum confirms a server, and a confirmed
// server's connection and bytes carry on into its link.
#include "links/discovery/probe_endpoint.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "discovery/fake_nmea_server.hpp"
#include "links/discovery/ipv4_text.hpp"
#include "links/tcp/tcp_link.hpp"
#include "links/link_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::FakeNmeaServer;
using testing::ServerScript;
using testing::ServerStep;

// The probe gets 300 ms to connect and 600 ms to confirm a server. The timed cases sit on either
// side of that window: a sentence at 150 ms still counts, one at 1000 ms does not.
LinkTimings probe_timings() {
    LinkTimings timings = testing::short_timings();
    timings.probe_connect_timeout = 300ms;
    timings.probe_read_window = 600ms;
    return timings;
}

// The fixture sentence with its line ending; without the ending the probe does not confirm, as the
// AnUnfinishedLine case shows.
const std::string rmc = testing::rmc_fix + "\r\n";

// One row of the table: the fake server's loopback address, the script it plays, and whether the
// probe must return a match.
struct ProbeCase {
    const char* name;
    std::uint32_t address;
    ServerScript script;
    bool found;
};

class ProbeOutcome : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOutcome, OnlyASentenceWithACorrectChecksumConfirmsTheServer) {
    const ProbeCase& test = GetParam();
    FakeNmeaServer server(test.address, test.script);
    // The probe gets the server's address and bound port. A match must name that same candidate
    // and still hold an open connection.
    const Candidate candidate{test.address, server.port(), CandidateKind::Tcp};
    auto found = probe_endpoint(candidate, probe_timings());
    EXPECT_EQ(found.has_value(), test.found);
    if (found) {
        EXPECT_EQ(found->candidate, candidate);
        EXPECT_TRUE(found->handoff.connection.is_open());
    }
}

// Appends one non-NMEA line of 37 bytes until at least the asked size is reached, so the result
// can be up to 36 bytes longer but is never shorter.
std::string junk_lines(std::size_t bytes) {
    std::string junk;
    while (junk.size() < bytes) junk += "SSH-2.0-OpenSSH_9.2 not nmea at all\r\n";
    return junk;
}

// Shaped like the RMC sentence, but its checksum field does not match. The probe must not confirm
// it, and the hand-off test expects the link to count it as a bad checksum.
const std::string rmc_bad_checksum = "$GNRMC,223745.00,A,3806.62964,N,12237.61382,W,0.040,,110720,,,D,V*0F\r\n";
const std::string rmc_no_checksum = "$GNRMC,223745.00,A,3806.62964,N,12237.61382,W,0.040,,110720,,,D,V\r\n";
// A gpsd VERSION greeting in JSON, not an NMEA sentence, so it alone confirms no plain TCP
// candidate.
const std::string gpsd_banner =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n";

// Each case has a distinct loopback address. The junk case writes more than probe_byte_limit bytes
// at once, then a valid sentence at 200 ms, inside the window, so only the byte limit can make it
// fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeOutcome,
    ::testing::Values(
        ProbeCase{"AValidSentence", 0x7f000002, {{{0ms, rmc}}, false, {}, 50ms}, true},
        ProbeCase{"AValidSentenceAfterNoise", 0x7f000003,
                  {{{0ms, "hello\r\n" + rmc_bad_checksum}, {100ms, rmc}}, false, {}, 50ms}, true},
        ProbeCase{"ASentenceSplitOverTwoWrites", 0x7f000004,
                  {{{0ms, rmc.substr(0, 30)}, {150ms, rmc.substr(30)}}, false, {}, 50ms}, true},
        ProbeCase{"ASentenceBehindATagBlock", 0x7f000005,
                  {{{0ms, "\\s:station1,c:1577836800*5E\\" + rmc}}, false, {}, 50ms}, true},
        ProbeCase{"NoChecksum", 0x7f000006, {{}, false, rmc_no_checksum, 20ms}, false},
        ProbeCase{"ABadChecksum", 0x7f000007, {{}, false, rmc_bad_checksum, 20ms}, false},
        ProbeCase{"AGpsdBanner", 0x7f000008, {{{0ms, gpsd_banner}}, false, {}, 50ms}, false},
        ProbeCase{"MoreThan64KiBOfJunkEndsTheProbe", 0x7f000009,
                  {{{0ms, junk_lines(probe_byte_limit + 100)}, {200ms, rmc}}, false, {}, 50ms}, false},
        ProbeCase{"ClosingAtOnce", 0x7f00000a, {{}, true, {}, 50ms}, false},
        ProbeCase{"TheSentenceAfterTheWindow", 0x7f00000b, {{{1000ms, rmc}}, false, {}, 50ms}, false},
        ProbeCase{"AnUnfinishedLine", 0x7f00000c, {{{0ms, testing::rmc_fix}}, false, {}, 50ms}, false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// Nothing listens on the free port, so the connect fails and the probe returns no match.
TEST(Probe, NothingListeningIsNotFound) {
    const auto port = testing::free_port(SOCK_STREAM);
    EXPECT_FALSE(probe_endpoint({0x7f000001, port, CandidateKind::Tcp}, probe_timings()).has_value());
}

TEST(Probe, GivesUpOnJunkAsSoonAsTheLimitIsPassed) {
    // A server that floods junk is left before the window ends.
    FakeNmeaServer server(0x7f00000d, {{}, false, junk_lines(4096), 1ms});
    LinkTimings timings = probe_timings();
    // With a 10 s window and a 5 s ceiling on the call, only the byte limit can end the probe in
    // time.
    timings.probe_read_window = 10s;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(probe_endpoint({0x7f00000d, server.port(), CandidateKind::Tcp}, timings).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// The hand-off: bytes before and after the confirming line, read in the
// same read, reach the link; the connection is blocking, so the link that
// takes it over reads the rest of the stream from it.
TEST(Probe, TheHandoffCarriesTheBytesAndABlockingConnectionIntoTheLink) {
    const std::string before = rmc_bad_checksum;  // no confirmation, but the link counts it
    const std::string after = testing::vdm_position + "\r\n";
    // The first write carries three lines at once; after that the server keeps sending the fixture
    // sentence.
    FakeNmeaServer server(0x7f00000e, {{{0ms, before + rmc + after}}, false, testing::rmc_fix + "\r\n", 50ms});
    const Candidate candidate{0x7f00000e, server.port(), CandidateKind::Tcp};

    auto found = probe_endpoint(candidate, probe_timings());
    ASSERT_TRUE(found.has_value());
    // received may hold more than these three lines, so only its prefix is compared. Bytes read
    // past the confirming line must survive the hand-off.
    EXPECT_EQ(found->handoff.received.substr(0, before.size() + rmc.size() + after.size()), before + rmc + after);
    const int flags = fcntl(found->handoff.connection.fd(), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "a handed-off connection must block with its read time-out";

    testing::RunningLink link;
    link.start(candidate_spec(candidate), std::move(found->handoff));
    // At most three lines came with the hand-off, so six sentences means the link also read the
    // connection itself.
    ASSERT_TRUE(testing::wait_until([&] { return link.status().sentences >= 6; }));
    const auto status = link.status();
    EXPECT_EQ(status.state, LinkState::Connected);
    EXPECT_EQ(status.bad_checksum, 1u);
    EXPECT_GE(status.ais_messages, 1u);
    EXPECT_EQ(server.connections(), 1) << "the link used the probe's connection";
    ASSERT_TRUE(testing::wait_until([&] {
        for (const auto& target : testing::stored_targets(link.store())) {
            if (!target.is_own) return true;
        }
        return false;
    })) << "the AIS sentence after the confirming line reached the store";
}

// gpsd is asked for NMEA once: by the probe, and not again by the link that
// takes the probe's connection over.
TEST(Probe, AGpsdServerGetsExactlyOneWatchCommandOverProbeAndLink) {
    FakeNmeaServer gpsd(0x7f00000f, {{{0ms, gpsd_banner}}, false, rmc, 30ms});
    const Candidate candidate{0x7f00000f, gpsd.port(), CandidateKind::Gpsd};
    auto found = probe_endpoint(candidate, probe_timings());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(candidate_link_id(candidate), "gpsd:127.0.0.15:" + std::to_string(gpsd.port()));

    testing::RunningLink link;
    link.start(candidate_spec(candidate), std::move(found->handoff));
    ASSERT_TRUE(testing::wait_until([&] { return link.status().sentences >= 10; }));
    // Counted only after ten sentences have flowed, so a watch command sent by the link at start
    // would already have arrived.
    EXPECT_EQ(gpsd.count_received(std::string(gpsd_watch_command)), 1u);
    EXPECT_EQ(gpsd.connections(), 1);
}

}  // namespace
}  // namespace sondrel::links
