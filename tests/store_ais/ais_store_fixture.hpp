// A fresh ais.sqlite3 in a temporary folder, opened as the application
// opens it, with helpers to build reports and look at the stored rows.
#pragma once

#include "nmea/target_report.hpp"
#include "store/ais_store.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace sondrel::testing {

inline UtcTime utc(const char* text) {
    auto parsed = parse_time_text(text);
    if (!parsed) throw std::runtime_error(parsed.error());
    return *parsed;
}

inline TargetReport position_report(std::uint32_t mmsi, UtcTime at, double lat = 12.5, double lon = 109.25) {
    TargetReport report;
    report.mmsi = mmsi;
    report.lat = lat;
    report.lon = lon;
    report.cog = 45.0;
    report.sog = 8.5;
    report.heading = 44.0;
    report.nav_status = "UnderWayUsingEngine";
    report.ship_class = "class_a";
    report.last_seen_at = at;
    return report;
}

inline TargetReport static_report(std::uint32_t mmsi, UtcTime at, std::string name) {
    TargetReport report;
    report.mmsi = mmsi;
    report.name = std::move(name);
    report.ship_class = "class_a";
    report.last_seen_at = at;
    return report;
}

// What a link's own-ship path builds from a GPS fix, under the own MMSI the
// link knew at that moment: the link's copy of the setting, or else one
// learned from a VDO sentence, or else 0.
inline TargetReport own_gps_fix(std::uint32_t mmsi, UtcTime at, double lat, double lon,
                                bool mmsi_from_setting = false) {
    TargetReport report;
    report.mmsi = mmsi;
    report.lat = lat;
    report.lon = lon;
    report.ship_class = "unknown";
    report.is_own = true;
    report.from_own_gps = true;
    report.mmsi_from_setting = mmsi_from_setting;
    report.last_seen_at = at;
    return report;
}

class AisStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        auto opened = open_ais_store(dir.file("ais.sqlite3"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        store = std::move(opened).value();
    }

    // Runs SQL directly on the store's connection (under its lock).
    void exec(const std::string& sql) {
        auto guard = lock_ais_store(store);
        ASSERT_TRUE(guard.ok());
        auto done = guard->db().execute_batch(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // The first column of the first row, which the query writes as text
    // (SQLite's quote() shows NULL, numbers and 'texts' apart).
    std::string query_text(const std::string& sql) {
        auto guard = lock_ais_store(store);
        auto statement = guard->db().prepare(sql);
        if (!statement) return "error: " + statement.error();
        auto row = statement->step();
        if (!row) return "error: " + row.error();
        if (!*row) return "no row";
        return *statement->column_text(0);
    }

    std::int64_t count(const std::string& sql) {
        auto guard = lock_ais_store(store);
        auto statement = guard->db().prepare(sql);
        EXPECT_TRUE(statement.ok()) << sql;
        EXPECT_TRUE(*statement->step());
        return *statement->column_int64(0);
    }

    std::int64_t samples_of(std::uint32_t mmsi) {
        return count("SELECT COUNT(*) FROM ais_track_samples WHERE mmsi = " + std::to_string(mmsi));
    }

    TempDir dir;
    AisStore store;

};

}  // namespace sondrel::testing
