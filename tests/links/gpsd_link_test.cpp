// A gpsd link against a real gpsd: Debian's gpsd fed by gpsfake, which
// replays a small NMEA log through a pseudo-terminal. gpsd listens on a
// loopback port only (gpsfake does not ask it to listen on other addresses),
// so the test also runs inside a private network namespace.
#include <gtest/gtest.h>

#include "gpsfake.hpp"
#include "link_test_support.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::GpsFake;
using testing::RunningLink;

TEST(GpsdLink, ReceivesNmeaFromGpsdAndStoresTheOwnShip) {
    const testing::TempDir work_dir;
    const auto log = work_dir.path() / "replay.log";
    std::filesystem::copy_file(std::filesystem::path(SONDREL_FIXTURES) / "links" / "gpsd-replay.log", log);
    const auto port = testing::free_port(SOCK_STREAM);
    GpsFake gpsfake(work_dir.path(), log, port);
    ASSERT_TRUE(gpsfake.started()) << gpsfake.problem();

    auto timings = testing::short_timings();
    timings.silence_limit = 10s;
    RunningLink link(timings);
    link.start(LinkSpec::gpsd("127.0.0.1", port));

    // gpsd needs a moment to listen; the link retries until it does.
    const bool received = testing::wait_until([&] {
        const auto status = link.status();
        return status.sentences >= 20 && status.gps_fixes >= 1 && status.ais_messages >= 1;
    }, 40s);
    const auto status = link.status();
    ASSERT_TRUE(received) << "sentences " << status.sentences << ", last error "
                          << status.last_error.value_or("none") << "\ngpsfake:\n" << gpsfake.output();
    EXPECT_EQ(status.state, LinkState::Connected);
    EXPECT_EQ(status.endpoint, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(status.bad_checksum, 0u);

    // The own ship's position from the replayed fixes reached the store, and
    // so did the AIS traffic.
    std::optional<AisTarget> own;
    std::size_t others = 0;
    ASSERT_TRUE(testing::wait_until([&] {
        others = 0;
        for (const auto& target : testing::stored_targets(link.store())) {
            if (target.is_own) own = target;
            else ++others;
        }
        return own.has_value() && others >= 1;
    })) << "own ship stored: " << own.has_value() << ", other vessels: " << others;
    EXPECT_NEAR(own->lat, 52.8423, 1e-3);
    EXPECT_NEAR(own->lon, 5.7058, 1e-3);
    EXPECT_EQ(own->name, "Tàu mình (GPS)");

    link.stop();
    EXPECT_EQ(link.status().state, LinkState::Stopped);
}

// Where gpsd's control socket could not be made, the test fails at once and
// says why, instead of waiting for sentences that never come.
TEST(GpsdLink, AControlSocketPathTooLongIsRefusedBeforeGpsfakeStarts) {
    const testing::TempDir work_dir;
    const auto deep = work_dir.path() / std::string(100, 'd');
    std::filesystem::create_directories(deep);
    GpsFake gpsfake(work_dir.path(), work_dir.path() / "replay.log", testing::free_port(SOCK_STREAM), deep);
    EXPECT_FALSE(gpsfake.started());
    EXPECT_NE(gpsfake.problem().find("bytes long; a socket path holds at most 107"), std::string::npos)
        << gpsfake.problem();
}

}  // namespace
}  // namespace sondrel::links
