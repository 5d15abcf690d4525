// Real store files for the assistant's tool tests: an ais.sqlite3 and a
// fishing.sqlite3 in a fresh temporary folder, opened as the setup hook opens
// them, a fixed clock, and helpers that put vessels into the AIS store the
// way a link does.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "nmea/target_report.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_store.hpp"
#include "store/ais_upsert.hpp"
#include "store/spot_store.hpp"
#include "store_ais/ais_store_fixture.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

namespace sondrel::testing {

class ToolStoreTest : public ::testing::Test {
public:
    UtcTime now = utc("2025-06-10T12:00:00Z");
    UtcClock clock = [this] { return now; };

    void SetUp() override {
        auto ais_opened = open_ais_store(dir.file("ais.sqlite3"));
        ASSERT_TRUE(ais_opened.ok()) << ais_opened.error();
        ais = std::move(ais_opened).value();
        auto spots_opened = SpotStore::open(dir.file("fishing.sqlite3"), [this] { return now; });
        ASSERT_TRUE(spots_opened.ok()) << spots_opened.error();
        spots = std::move(spots_opened).value();
    }

    // A position report of `mmsi` received `age` before now.
    void add_vessel(std::uint32_t mmsi, double lat, double lon, std::chrono::nanoseconds age = std::chrono::minutes(1),
                    bool own = false, std::optional<std::string> name = std::nullopt) {
        TargetReport report;
        report.mmsi = mmsi;
        report.lat = lat;
        report.lon = lon;
        report.cog = 90.0;
        report.sog = 6.5;
        report.heading = 91.0;
        report.nav_status = "UnderWayUsingEngine";
        report.ship_class = "class_a";
        report.name = std::move(name);
        report.is_own = own;
        report.last_seen_at = now - age;
        auto stored = upsert_target(ais, report);
        ASSERT_TRUE(stored.ok()) << stored.error();
    }

    void set_own_mmsi(std::uint32_t mmsi) {
        auto stored = store_own_mmsi(ais, mmsi);
        ASSERT_TRUE(stored.ok()) << stored.error();
    }

    // Runs SQL on a store's connection under its lock.
    template <class Store>
    static void exec(const Store& store, const std::string& sql) {
        auto guard = store.lock();
        ASSERT_TRUE(guard.ok());
        auto done = guard->db().execute_batch(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    TempDir dir;
    AisStore ais;
    SpotStore spots;
};

}  // namespace sondrel::testing
