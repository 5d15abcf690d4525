// A gpsd link against a real gpsd: Debian's gpsd fed by gpsfake, which
// replays a small NMEA log through a pseudo-terminal. gpsd listens on a
// loopback port only (gpsfake does not ask it to listen on other addresses),
// so the test also runs inside a private network namespace.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "link_test_support.hpp"

extern char** environ;

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::RunningLink;

// gpsfake in its own process group, so that gpsfake and the gpsd it started
// end together with the test.
class GpsFake {
public:
    GpsFake(const std::filesystem::path& work_dir, const std::filesystem::path& log, std::uint16_t port)
        : output_(work_dir / "gpsfake.out") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const std::string port_text = std::to_string(port);
        // -c: a sentence every 20 ms, so the whole log replays in about a second, again and again.
        std::vector<std::string> arguments{"gpsfake", "-q", "-c", "0.02", "-P", port_text, log.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        started_ = posix_spawnp(&pid_, "gpsfake", &actions, &attributes, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    GpsFake(const GpsFake&) = delete;
    GpsFake& operator=(const GpsFake&) = delete;
    ~GpsFake() {
        if (!started_) return;
        // gpsfake does not always end on SIGTERM; the group is killed.
        ::kill(-pid_, SIGTERM);
        std::this_thread::sleep_for(200ms);
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    bool started() const { return started_; }
    std::string output() const {
        std::ifstream file(output_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
    bool started_ = false;
};

TEST(GpsdLink, ReceivesNmeaFromGpsdAndStoresTheOwnShip) {
    const testing::TempDir work_dir;
    const auto log = work_dir.path() / "replay.log";
    std::filesystem::copy_file(std::filesystem::path(SONDREL_FIXTURES) / "links" / "gpsd-replay.log", log);
    const auto port = testing::free_port(SOCK_STREAM);
    GpsFake gpsfake(work_dir.path(), log, port);
    ASSERT_TRUE(gpsfake.started()) << "gpsfake could not be started (package gpsd-clients)";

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

}  // namespace
}  // namespace sondrel::links
