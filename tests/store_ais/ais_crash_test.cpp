// A writer killed with SIGKILL in the middle of a stream of reports: the
// database must reopen intact, holding every report whose upsert had
// returned before the kill.
#include "store/ais_upsert.hpp"

#include "ais_store_fixture.hpp"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sondrel {
namespace {

using namespace std::chrono;
using testing::position_report;
using testing::TempDir;
using testing::utc;

const UtcTime kCrashStart = utc("2025-03-01T00:00:00Z");
constexpr std::uint32_t kVessels = 500;

// Report i: vessel 1000 + i mod 500, 61 s after report i - 1, so that every
// report adds a track sample.
TargetReport crash_report(std::uint32_t i) {
    return position_report(1000 + i % kVessels, kCrashStart + seconds{61} * i, 10 + (i % 100) * 0.01, 100);
}

[[noreturn]] void run_writer(const std::string& path, int progress_fd) {
    auto store = open_ais_store(path);
    if (!store) _exit(2);
    for (std::uint32_t i = 0;; ++i) {
        auto stored = upsert_target(*store, crash_report(i));
        if (!stored || !*stored) _exit(3);
        // Acknowledge only after the upsert has returned.
        if (write(progress_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

TEST(AisStoreCrash, KilledWriterLosesNoAcknowledgedReport) {
    TempDir dir;
    const std::string path = dir.file("ais.sqlite3");
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);

    const pid_t writer = fork();
    ASSERT_NE(writer, -1);
    if (writer == 0) {
        close(progress[0]);
        run_writer(path, progress[1]);
    }
    close(progress[1]);

    // Let the writer get well into its stream, then kill it mid-write.
    std::int64_t last_acknowledged = -1;
    std::uint32_t index = 0;
    while (last_acknowledged < 1500) {
        const ssize_t got = read(progress[0], &index, sizeof index);
        if (got == -1 && errno == EINTR) continue;
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof index)) << "the writer stopped early";
        last_acknowledged = index;
    }
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    // Acknowledgements already in the pipe count too.
    while (read(progress[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
        last_acknowledged = index;
    }
    close(progress[0]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;

    auto reopened = open_ais_store(path);
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    auto guard = lock_ais_store(*reopened);
    ASSERT_TRUE(guard.ok());
    SqliteDb& db = guard->db();

    auto integrity = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(integrity.ok());
    ASSERT_TRUE(*integrity->step());
    EXPECT_EQ(*integrity->column_text(0), "ok");

    auto sample = db.prepare("SELECT COUNT(*) FROM ais_track_samples WHERE mmsi = ?1 AND sampled_at = ?2");
    ASSERT_TRUE(sample.ok());
    std::int64_t missing = 0;
    for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(last_acknowledged); ++i) {
        const TargetReport report = crash_report(i);
        sample->reset();
        ASSERT_TRUE(sample->bind(1, report.mmsi).ok());
        ASSERT_TRUE(sample->bind(2, format_store_time(report.last_seen_at)).ok());
        ASSERT_TRUE(*sample->step());
        if (*sample->column_int64(0) != 1) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << last_acknowledged + 1 << " acknowledged reports";

    // Each vessel's row holds at least its latest acknowledged report.
    auto rows = db.prepare("SELECT COUNT(*) FROM ais_targets WHERE last_seen_at >= ?1");
    ASSERT_TRUE(rows.ok());
    const auto latest_round_start = static_cast<std::uint32_t>(last_acknowledged) - (kVessels - 1);
    ASSERT_TRUE(rows->bind(1, format_store_time(crash_report(latest_round_start).last_seen_at)).ok());
    ASSERT_TRUE(*rows->step());
    EXPECT_EQ(*rows->column_int64(0), kVessels);
}

}  // namespace
}  // namespace sondrel
