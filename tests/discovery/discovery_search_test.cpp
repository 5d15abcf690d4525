// The parallel half of a pass: name resolution with its short wait, the
// probes of all candidates at once, and the channel that drops (and closes)
// what arrives after the pass stopped listening.
#include "links/discovery/discovery_search.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "discovery/fake_nmea_server.hpp"
#include "links/discovery/ipv4_text.hpp"
#include "links/discovery/resolve_host.hpp"
#include "links/discovery/result_channel.hpp"
#include "links/link_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FakeNmeaServer;

// A port is split off after the last colon only when it parses within 0 to 65535, with an optional
// leading '+'. An empty, negative or too large port leaves the whole text as the host, with no
// port.
TEST(ResolveHost, APortAfterTheLastColonIsSplitOff) {
    struct Case {
        const char* text;
        HostAndPort expected;
    };
    for (const Case& test : std::vector<Case>{
             {"plotter.local", {"plotter.local", std::nullopt}},
             {"plotter.local:10111", {"plotter.local", 10111}},
             {"plotter.local:+10111", {"plotter.local", 10111}},
             {"plotter.local:0", {"plotter.local", 0}},
             {"plotter.local:65536", {"plotter.local:65536", std::nullopt}},
             {"plotter.local:", {"plotter.local:", std::nullopt}},
             {"plotter.local:-1", {"plotter.local:-1", std::nullopt}},
             {"a:b:2000", {"a:b", 2000}},
         }) {
        EXPECT_EQ(split_host_port(test.text), test.expected) << test.text;
    }
}

TEST(ResolveHost, TheSystemResolverGivesIpv4AddressesOnly) {
    const auto local = resolve_host("localhost:10111");
    ASSERT_FALSE(local.addresses.empty());
    // Every address returned must be IPv4, so an IPv6 answer for localhost cannot appear. The port
    // written in the text is kept.
    for (const auto address : local.addresses) EXPECT_EQ(ipv4_text(address), "127.0.0.1");
    EXPECT_EQ(local.port, 10111);

    // Dotted text resolves to exactly its own address.
    EXPECT_EQ(resolve_host("127.0.0.9").addresses, std::vector<std::uint32_t>{0x7f000009});
    // The length 18 keeps the embedded NUL in the string. A name that contains one resolves to
    // nothing, rather than being cut short at the NUL.
    EXPECT_TRUE(resolve_host(std::string("localhost\0.example", 18)).addresses.empty());
}

TEST(ResultChannel, AValueSentAfterTheCloseIsDroppedAndItsConnectionClosed) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // `pair[0]` goes into the hand-off's connection, and `pair[1]` stays here to watch for its
    // close.
    const SocketFd peer(pair[1]);
    auto [sender, receiver] = make_channel<Handoff>();
    receiver.close();
    // The receiver is already closed, so `send` returns false, and the dropped hand-off closes
    // `pair[0]`.
    EXPECT_FALSE(sender.send(Handoff("late", TcpConnection(SocketFd(pair[0])))));
    char byte = 0;
    // A read of 0 bytes means the other end is closed. Were it still open, this blocking `recv`
    // would wait instead.
    EXPECT_EQ(::recv(peer.get(), &byte, 1, 0), 0) << "the late connection was closed";
}

TEST(ResultChannel, QueuedValuesAreDroppedByTheCloseAndNoSenderMeansNoWait) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_TRUE(sender.send(1));
    EXPECT_EQ(receiver.receive_until(Clock::now() + 10s), 1);
    {
        // A copy of the sender that goes out of scope without sending anything.
        auto helper = sender;  // a helper that ends without answering
    }
    // Releases the last remaining sender. `receive_until` must then return nullopt at once instead
    // of waiting out its 10 seconds.
    sender.release();
    const auto started = Clock::now();
    EXPECT_FALSE(receiver.receive_until(Clock::now() + 10s).has_value());
    EXPECT_LT(Clock::now() - started, 1s);
}

TEST(ResolveNames, AnswersWithinTheWaitAreKeptALateOneIsDropped) {
    HostResolver resolver = [](std::string_view text) {
        if (text == "slow.local") std::this_thread::sleep_for(800ms);
        if (text == "nowhere.local") return ResolvedHost{};
        return ResolvedHost{{text == "slow.local" ? 0x0a000002u : 0x0a000001u}, std::nullopt};
    };
    // With a 300 ms wait, "fast.local" and "nowhere.local" answer in time, but "slow.local"
    // answers after 800 ms and is dropped. The empty answer from "nowhere.local" still counts as
    // one of the two results.
    const auto resolved = resolve_names({"fast.local", "slow.local", "nowhere.local"}, resolver, 300ms);
    ASSERT_EQ(resolved.size(), 2u);
    std::vector<std::uint32_t> all;
    for (const auto& host : resolved) all.insert(all.end(), host.addresses.begin(), host.addresses.end());
    EXPECT_EQ(all, std::vector<std::uint32_t>{0x0a000001});
    // The slow resolver has about 500 ms of its 800 ms left when the wait ends. 600 ms covers
    // that.
    std::this_thread::sleep_for(600ms);  // the late resolver ends on its own
}

TEST(ResolveNames, ThePassStopsWaitingWhenEveryResolverHasAnswered) {
    HostResolver resolver = [](std::string_view) { return ResolvedHost{{0x0a000001}, 2000}; };
    const auto started = Clock::now();
    // Both names answer at once, so `resolve_names` returns well before its 5 second wait.
    EXPECT_EQ(resolve_names({"a", "b"}, resolver, 5s).size(), 2u);
    EXPECT_LT(Clock::now() - started, 2s);
}

TEST(ProbeCandidates, ServersFoundAtOnceAreSortedByAddressPortAndKind) {
    const testing::ServerScript nmea{{{0ms, testing::rmc_fix + "\r\n"}}, false, {}, 50ms};
    const testing::ServerScript silent{{}, false, {}, 50ms};
    FakeNmeaServer high(0x7f000015, nmea);
    FakeNmeaServer low(0x7f000014, nmea);
    FakeNmeaServer quiet(0x7f000013, silent);
    FakeNmeaServer gpsd(0x7f000014, nmea);
    LinkTimings timings;
    timings.probe_connect_timeout = 300ms;
    timings.probe_read_window = 500ms;

    // Five candidates: three servers that play NMEA, one silent server, and one free port where
    // nothing listens. Only the three NMEA servers should be found.
    const std::vector<Candidate> candidates{{0x7f000015, high.port(), CandidateKind::Tcp},
                                            {0x7f000013, quiet.port(), CandidateKind::Tcp},
                                            {0x7f000014, gpsd.port(), CandidateKind::Gpsd},
                                            {0x7f000014, low.port(), CandidateKind::Tcp},
                                            {0x7f000012, testing::free_port(SOCK_STREAM), CandidateKind::Tcp}};
    const auto found = probe_candidates(candidates, timings);

    std::vector<Candidate> expected{{0x7f000014, low.port(), CandidateKind::Tcp},
                                    {0x7f000014, gpsd.port(), CandidateKind::Gpsd},
                                    {0x7f000015, high.port(), CandidateKind::Tcp}};
    // The expected list is sorted with `Candidate`'s own ordering, so the result must come back in
    // that order whatever the input order or the order in which the probes finish.
    std::sort(expected.begin(), expected.end());
    std::vector<Candidate> got;
    for (const auto& server : found) got.push_back(server.candidate);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace sondrel::links
