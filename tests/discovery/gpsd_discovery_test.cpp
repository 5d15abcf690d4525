// A real gpsd, fed by gpsfake on a loopback port, is found by discovery as
// the local gpsd candidate, and its sentences reach the store through the
// link that takes the probe's connection over.
#include <gtest/gtest.h>

#include "links/discovery/discovery_search.hpp"
#include "links/gpsfake.hpp"
#include "links/link_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;

TEST(GpsdDiscovery, ARealGpsdOnTheGpsdPortIsFoundAndFeedsTheStore) {
    const testing::TempDir work_dir;
    const auto log = work_dir.path() / "replay.log";
    std::filesystem::copy_file(std::filesystem::path(SONDREL_FIXTURES) / "links" / "gpsd-replay.log", log);
    const auto port = testing::free_port(SOCK_STREAM);
    testing::GpsFake gpsfake(work_dir.path(), log, port);
    ASSERT_TRUE(gpsfake.started()) << gpsfake.problem();

    auto timings = testing::short_timings();
    timings.silence_limit = 10s;
    timings.gpsd_port = port;
    DiscoveryRequest request;  // no TCP ports: only the gpsd candidate
    // gpsd needs a moment before it listens; passes are repeated until one finds it.
    std::vector<FoundServer> found;
    for (int pass = 0; pass < 15 && found.empty(); ++pass) {
        found = find_nmea_servers(request, timings, DiscoveryEnvironment{});
        if (found.empty()) std::this_thread::sleep_for(500ms);
    }
    ASSERT_EQ(found.size(), 1u) << "gpsfake:\n" << gpsfake.output();
    EXPECT_EQ(candidate_link_id(found.front().candidate), "gpsd:127.0.0.1:" + std::to_string(port));

    testing::RunningLink link(timings);
    link.start(candidate_spec(found.front().candidate), std::move(found.front().handoff));
    ASSERT_TRUE(testing::wait_until([&] {
        const auto status = link.status();
        return status.sentences >= 20 && status.gps_fixes >= 1;
    }, 30s)) << "sentences " << link.status().sentences << ", last error "
             << link.status().last_error.value_or("none");
    EXPECT_EQ(link.status().bad_checksum, 0u);
    ASSERT_TRUE(testing::wait_until([&] {
        for (const auto& target : testing::stored_targets(link.store())) {
            if (target.is_own) return true;
        }
        return false;
    })) << "the own ship from gpsd's fixes reached the store";
}

}  // namespace
}  // namespace sondrel::links
