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

// The first column of the first row, which the query writes as text
// (SQLite's quote() shows NULL, numbers, 'texts' and blobs apart); "no row"
// without a row.
inline std::string query_text(const AisStore& store, const std::string& sql) {
    auto guard = lock_ais_store(store);
    if (!guard) return "error: " + guard.error();
    auto statement = guard->db().prepare(sql);
    if (!statement) return "error: " + statement.error();
    auto row = statement->step();
    if (!row) return "error: " + row.error();
    if (!*row) return "no row";
    auto text = statement->column_text(0);
    return text ? *text : "error: " + text.error();
}

// The own-MMSI setting as stored; "no row" without one.
inline std::string own_mmsi_setting(const AisStore& store) {
    return query_text(store, "SELECT value FROM app_settings WHERE key = 'own_mmsi'");
}

// Every column of every vessel's row, one line per vessel in MMSI order:
// two of them are equal only when no row and no column changed in between.
inline std::string every_target_row(const AisStore& store) {
    return query_text(store,
                      "SELECT COALESCE(group_concat(line, char(10)), '') FROM (SELECT quote(mmsi) || '|' || "
                      "quote(name) || '|' || quote(lat) || '|' || quote(lon) || '|' || quote(cog) || '|' || "
                      "quote(sog) || '|' || quote(heading) || '|' || quote(nav_status) || '|' || "
                      "quote(ship_class) || '|' || quote(is_own) || '|' || quote(source_device_id) || '|' || "
                      "quote(last_seen_at) || '|' || quote(position_at) || '|' || quote(updated_at) AS line "
                      "FROM ais_targets ORDER BY mmsi)");
}

// Each vessel's track in one line, in MMSI order: its number of samples,
// first and last time, and the sums of its positions.
inline std::string every_track(const AisStore& store) {
    return query_text(store,
                      "SELECT COALESCE(group_concat(line, char(10)), '') FROM (SELECT mmsi || ': ' || COUNT(*) || "
                      "' ' || MIN(sampled_at) || ' ' || MAX(sampled_at) || ' ' || SUM(lat) || ' ' || SUM(lon) "
                      "AS line FROM ais_track_samples GROUP BY mmsi ORDER BY mmsi)");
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

    // testing::query_text on this store.
    std::string query_text(const std::string& sql) { return testing::query_text(store, sql); }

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
