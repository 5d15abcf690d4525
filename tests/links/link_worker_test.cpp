// Handling of one batch of lines by a link worker: what is counted, what is
// stored, and what reaches the link's status block, against a real AIS store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "link_test_support.hpp"
#include "links/worker/link_worker.hpp"
#include "store/ais_upsert.hpp"

namespace sondrel::links {
namespace {

using testing::TempDir;

// The sentence body with a fresh checksum.
std::string with_checksum(const std::string& body) {
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char digits[4];
    std::snprintf(digits, sizeof digits, "*%02X", sum);
    return body + digits;
}

char armor(int value) { return static_cast<char>(value < 40 ? value + 48 : value + 56); }
int unarmor(char c) {
    int value = c - 48;
    return value > 40 ? value - 8 : value;
}

// The class A position report of the sample log, as a VDO sentence and with
// its MMSI replaced by `mmsi`.
std::string vdo_position_with_mmsi(std::uint32_t mmsi) {
    std::string payload = "15RTgt0PAso;90TKcjM8h6g208CQ";
    // The MMSI takes bits 8..37: the low 4 bits of character 1, characters 2
    // to 5, and the high 2 bits of character 6.
    payload[1] = armor((unarmor(payload[1]) & 0x30) | static_cast<int>((mmsi >> 26) & 0x0F));
    for (int i = 0; i < 4; ++i) payload[2 + i] = armor(static_cast<int>((mmsi >> (20 - 6 * i)) & 0x3F));
    payload[6] = armor(static_cast<int>((mmsi & 0x03) << 4) | (unarmor(payload[6]) & 0x0F));
    return with_checksum("!AIVDO,1,1,,A," + payload + ",0");
}

class LinkWorkerTest : public ::testing::Test {
protected:
    LinkWorkerTest()
        : store_(testing::open_test_store(dir_)),
          options_(std::make_shared<LinksOptions>(store_)),
          handle_(std::make_shared<LinkHandle>("udp:10110", "UDP 10110", LinkOrigin::Auto, true, LinkKind::Udp,
                                               "0.0.0.0:10110")),
          worker_(options_, handle_, std::make_shared<std::atomic<bool>>(false)) {}

    LineCounts handle(std::vector<std::string> lines) { return handle_link_lines(worker_, lines); }

    // Runs SQL on a second connection to the store's file.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store_.path().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(status, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    TempDir dir_;
    AisStore store_;
    std::shared_ptr<LinksOptions> options_;
    std::shared_ptr<LinkHandle> handle_;
    LinkWorker worker_;
};

TEST_F(LinkWorkerTest, MixedBatchIsCountedAndStored) {
    const auto counts = handle({testing::vdm_position, "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4B",
                                testing::rmc_fix, "hello, this is not NMEA"});
    EXPECT_EQ(counts, (LineCounts{2, 1, 1, 1}));

    const auto status = handle_->snapshot();
    EXPECT_EQ(status.sentences, 2u);
    EXPECT_EQ(status.bad_checksum, 1u);
    EXPECT_EQ(status.ais_messages, 1u);
    EXPECT_EQ(status.gps_fixes, 1u);
    EXPECT_TRUE(status.last_message_at);
    EXPECT_FALSE(status.last_error);
    EXPECT_EQ(rate_per_minute(status, monotonic_seconds()), 2u);
    EXPECT_EQ(options_->sentences_total.load(), 2u);

    // The AIS report and the own ship's first report, both from this link.
    const auto targets = testing::stored_targets(store_);
    ASSERT_EQ(targets.size(), 2u);
    bool saw_own = false, saw_other = false;
    for (const auto& target : targets) {
        if (target.is_own) {
            saw_own = true;
            EXPECT_EQ(target.mmsi, 0u);
            EXPECT_EQ(target.name, "Tàu mình (GPS)");
            EXPECT_NEAR(target.lat, 38.110494, 1e-5);
            EXPECT_NEAR(target.lon, -122.626897, 1e-5);
        } else {
            saw_other = true;
            EXPECT_EQ(target.ship_class, "class_a");
        }
    }
    EXPECT_TRUE(saw_own && saw_other);
}

TEST_F(LinkWorkerTest, ReportsCarryTheLinkId) {
    handle({testing::vdm_position});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store_.path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT source_device_id FROM ais_targets", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "udp:10110");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(LinkWorkerTest, FragmentsCountAsSentencesUntilTheMessageIsComplete) {
    EXPECT_EQ(handle({testing::vdm_static_part1}), (LineCounts{1, 0, 0, 0}));
    EXPECT_EQ(handle({testing::vdm_static_part2}), (LineCounts{1, 0, 1, 0}));
    EXPECT_EQ(handle_->snapshot().sentences, 2u);
}

TEST_F(LinkWorkerTest, BadChecksumsOnlyTouchTheirCounter) {
    const auto counts = handle({"$GPRMC,1*00", "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4B"});
    EXPECT_EQ(counts, (LineCounts{0, 2, 0, 0}));
    const auto status = handle_->snapshot();
    EXPECT_EQ(status.bad_checksum, 2u);
    EXPECT_FALSE(status.last_message_at);
    for (const auto& slot : status.rate_ring) EXPECT_EQ(slot.second, RateSlot::empty);
    EXPECT_EQ(options_->sentences_total.load(), 0u);
}

TEST_F(LinkWorkerTest, NothingCountableLeavesTheStatusAlone) {
    EXPECT_EQ(handle({}), LineCounts{});
    EXPECT_EQ(handle({"plain text", "\\s:tag without end"}), LineCounts{});
    EXPECT_EQ(handle_->snapshot().state, LinkState::Starting);
}

TEST_F(LinkWorkerTest, VdoReportTeachesTheOwnMmsiUnlessItIsZero) {
    handle({vdo_position_with_mmsi(0)});
    EXPECT_EQ(options_->vdo_mmsi.load(), no_mmsi);
    handle({vdo_position_with_mmsi(257123456)});
    EXPECT_EQ(options_->vdo_mmsi.load(), 257123456u);
    // A VDM report of another vessel does not.
    handle({testing::vdm_position});
    EXPECT_EQ(options_->vdo_mmsi.load(), 257123456u);
}

TEST_F(LinkWorkerTest, StoreFailureIsShownAndTheBatchGoesOn) {
    execute("CREATE TRIGGER refuse_own BEFORE INSERT ON ais_targets WHEN NEW.is_own = 1 "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    const auto counts = handle({testing::rmc_fix, testing::vdm_position});
    EXPECT_EQ(counts, (LineCounts{2, 0, 1, 1}));
    const auto status = handle_->snapshot();
    EXPECT_EQ(status.last_error, "Lỗi ghi lịch sử AIS: refused by test");
    EXPECT_EQ(testing::stored_targets(store_).size(), 1u);  // the AIS report was stored

    // A later good batch does not clear it; only an up transition does.
    handle({testing::vdm_position});
    EXPECT_EQ(handle_->snapshot().last_error, "Lỗi ghi lịch sử AIS: refused by test");
    set_link_up(*handle_, LinkState::Listening);
    EXPECT_FALSE(handle_->snapshot().last_error);
}

TEST_F(LinkWorkerTest, StoreReportKeepsTheLatestFailureOfABatch) {
    execute("CREATE TRIGGER refuse_one BEFORE INSERT ON ais_targets WHEN NEW.mmsi = 999 "
            "BEGIN SELECT RAISE(ABORT, 'refused 999'); END;");
    TargetReport refused;
    refused.mmsi = 999;
    refused.ship_class = "unknown";
    TargetReport accepted = refused;
    accepted.mmsi = 1000;
    std::optional<std::string> slot;
    store_report(store_, "tcp:a:1", refused, slot);
    store_report(store_, "tcp:a:1", accepted, slot);
    EXPECT_EQ(slot, "refused 999");
}

TEST_F(LinkWorkerTest, ResetStreamForgetsPartialLineAndPendingFragment) {
    handle_link_bytes(worker_, testing::vdm_static_part1 + "\r\n" + testing::vdm_position.substr(0, 20));
    reset_stream(worker_);
    // The rest of the cut line is no sentence on its own, and the second
    // fragment has lost its first.
    const auto counts = handle_link_bytes(worker_, testing::vdm_position.substr(20) + "\r\n" +
                                                       testing::vdm_static_part2 + "\r\n");
    EXPECT_EQ(counts, (LineCounts{1, 0, 0, 0}));
}

TEST_F(LinkWorkerTest, FixUnderAnOwnMmsiTheStoreNoLongerHoldsIsDropped) {
    // The link's copy still names the former own vessel; the store already
    // holds the new MMSI (the copy is refreshed only after the change).
    ASSERT_TRUE(store_own_mmsi(store_, 574999999).ok());
    options_->own_mmsi = 574000032;
    const auto counts = handle({testing::rmc_fix});
    EXPECT_EQ(counts.gps_fixes, 1u);
    EXPECT_TRUE(testing::stored_targets(store_).empty());
    // Not a failure of the store: nothing to show on the link.
    EXPECT_FALSE(handle_->snapshot().last_error);
}

TEST_F(LinkWorkerTest, FixUnderAnOwnMmsiSinceClearedIsDropped) {
    // The link's copy still names the own vessel of a setting that the store
    // no longer holds: the fix would put the own ship's position, and the
    // own mark, on that vessel again.
    options_->own_mmsi = 574000032;
    const auto counts = handle({testing::rmc_fix});
    EXPECT_EQ(counts.gps_fixes, 1u);
    EXPECT_TRUE(testing::stored_targets(store_).empty());
    EXPECT_FALSE(handle_->snapshot().last_error);
}

TEST_F(LinkWorkerTest, OwnShipSurvivesAStreamReset) {
    handle({testing::rmc_fix});
    reset_stream(worker_);
    // Within 2 s of the first report no second report is due.
    execute("DELETE FROM ais_targets");
    handle({testing::rmc_fix});
    EXPECT_TRUE(testing::stored_targets(store_).empty());
}

}  // namespace
}  // namespace sondrel::links
