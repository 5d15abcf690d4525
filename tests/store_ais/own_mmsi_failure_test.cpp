// An own-MMSI change or clear that fails at any of its statements: the
// setting's write or removal, the new vessel's mark, the read of the former
// vessel's class, the former vessel's unmarking. Half done, it would stay
// so for good: a retry finds the setting already changed and does nothing,
// and the former vessel's own reports keep its mark, so it is drawn as the
// own ship and missing from the list. So every failure is answered, the
// setting and every row (marks, positions, all columns) stay as they were,
// and the same change goes through once the cause is gone.
#include "store/ais_queries.hpp"
#include "store/ais_upsert.hpp"

#include "ais_store_fixture.hpp"
#include "support/refusing_trigger.hpp"

#include <optional>
#include <string>

namespace sondrel {
namespace {

using namespace std::chrono;
using testing::AisStoreTest;
using testing::position_report;
using testing::utc;

constexpr std::uint32_t kFormer = 111;
constexpr std::uint32_t kNext = 222;
constexpr std::uint32_t kTransponder = 333;

// The own MMSI is 111, a vessel heard on AIS on which the own ship's GPS
// wrote its fix since; 222 is a vessel heard on AIS; 333 is marked own by
// its own transponder's sentence.
void own_vessel_with_neighbours(AisStoreTest& t) {
    const UtcTime t0 = utc("2025-01-01T00:00:00Z");
    t.exec("DROP TRIGGER IF EXISTS refuse; DELETE FROM ais_targets; DELETE FROM ais_track_samples; "
           "DELETE FROM app_settings");
    TargetReport vdo = position_report(kTransponder, t0, 13.0, 110.0);
    vdo.is_own = true;
    ASSERT_TRUE(upsert_target(t.store, vdo).ok());
    ASSERT_TRUE(upsert_target(t.store, position_report(kNext, t0)).ok());
    ASSERT_TRUE(store_own_mmsi(t.store, kFormer).ok());
    ASSERT_TRUE(upsert_target(t.store, position_report(kFormer, t0 + seconds{1})).ok());
    TargetReport fix = testing::own_gps_fix(kFormer, t0 + seconds{2}, 12.0, 109.0, true);
    fix.cog = 90.0;
    fix.sog = 5.0;
    fix.heading = 91.0;
    ASSERT_TRUE(upsert_target(t.store, fix).ok());
}

TEST_F(AisStoreTest, OwnMmsiChangeThatFailsAtAnyStepChangesNothing) {
    // A trigger refuses the step's statement; an unreadable class fails the
    // read of it.
    const std::string refuse_setting_write = testing::refusing_trigger("BEFORE UPDATE ON app_settings");
    const std::string refuse_setting_removal = testing::refusing_trigger("BEFORE DELETE ON app_settings");
    const std::string refuse_mark =
        testing::refusing_trigger("BEFORE UPDATE OF is_own ON ais_targets WHEN NEW.is_own = 1");
    const std::string refuse_unmark =
        testing::refusing_trigger("BEFORE UPDATE OF is_own ON ais_targets WHEN NEW.is_own = 0");
    constexpr const char* kDropTrigger = "DROP TRIGGER refuse";
    constexpr const char* kUnreadableClass = "UPDATE ais_targets SET ship_class = x'636c6173735f61' WHERE mmsi = 111";
    constexpr const char* kReadableClass = "UPDATE ais_targets SET ship_class = 'class_a' WHERE mmsi = 111";
    constexpr const char* kClassError = "Invalid column type Blob at index: 0, name: ship_class";
    // Each vessel's mark and position after the change went through: the
    // former own vessel unmarked and without the GPS's position, the one
    // marked by its transponder as it was.
    constexpr const char* kChanged = "111:0@NULL,NULL 222:1@12.5,109.25 333:1@13.0,110.0";
    constexpr const char* kCleared = "111:0@NULL,NULL 222:0@12.5,109.25 333:1@13.0,110.0";
    const struct {
        const char* what;
        std::optional<std::uint32_t> next;
        std::string fault;
        const char* error;
        const char* cure;
        const char* setting_after;
        const char* rows_after;
    } cases[] = {
        {"change, the setting's write refused", kNext, refuse_setting_write, "refused", kDropTrigger, "222", kChanged},
        {"change, the new vessel's mark refused", kNext, refuse_mark, "refused", kDropTrigger, "222", kChanged},
        {"change, the former vessel's class unreadable", kNext, kUnreadableClass, kClassError, kReadableClass, "222",
         kChanged},
        {"change, the former vessel's unmarking refused", kNext, refuse_unmark, "refused", kDropTrigger, "222",
         kChanged},
        {"clear, the setting's removal refused", std::nullopt, refuse_setting_removal, "refused", kDropTrigger,
         "no row", kCleared},
        {"clear, the former vessel's class unreadable", std::nullopt, kUnreadableClass, kClassError, kReadableClass,
         "no row", kCleared},
        {"clear, the former vessel's unmarking refused", std::nullopt, refuse_unmark, "refused", kDropTrigger,
         "no row", kCleared},
    };
    const std::string marks_and_positions =
        "SELECT group_concat(mmsi || ':' || is_own || '@' || quote(lat) || ',' || quote(lon), ' ') "
        "FROM (SELECT * FROM ais_targets ORDER BY mmsi)";
    for (const auto& c : cases) {
        own_vessel_with_neighbours(*this);
        ASSERT_EQ(query_text(marks_and_positions), "111:1@12.0,109.0 222:0@12.5,109.25 333:1@13.0,110.0")
            << c.what;
        exec(c.fault);
        const std::string rows = testing::every_target_row(store);

        const Status failed = store_own_mmsi(store, c.next);
        ASSERT_FALSE(failed.ok()) << c.what;
        EXPECT_EQ(failed.error(), c.error) << c.what;
        EXPECT_EQ(testing::own_mmsi_setting(store), "111") << c.what;
        EXPECT_EQ(testing::every_target_row(store), rows) << c.what;

        exec(c.cure);
        const Status retried = store_own_mmsi(store, c.next);
        ASSERT_TRUE(retried.ok()) << c.what << ": " << retried.error();
        EXPECT_EQ(testing::own_mmsi_setting(store), c.setting_after) << c.what;
        EXPECT_EQ(query_text(marks_and_positions), c.rows_after) << c.what;
    }
}

}  // namespace
}  // namespace sondrel
