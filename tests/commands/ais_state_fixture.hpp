// The states the AIS commands receive, over a fresh ais.sqlite3 in a
// temporary folder: AisState and LinksState share one store whose clock the
// test sets, and a links manager that starts no link (its table is filled by
// hand where a test needs a listening link).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "lib/ais_state.hpp"
#include "links/links_manager.hpp"
#include "nmea/target_report.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "store/ais_store.hpp"
#include "store/ais_upsert.hpp"
#include "store_ais/ais_store_fixture.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

namespace sondrel::testing {

class AisStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = SqliteDb::open(dir_.file("ais.sqlite3"));
        ASSERT_TRUE(db) << db.error();
        // As the application opens it: WAL without a sync per report.
        ASSERT_TRUE(set_wal_mode(*db));
        ASSERT_TRUE(db->execute("PRAGMA synchronous = NORMAL"));
        ASSERT_TRUE(db->execute_batch(ais_schema_script));
        store_ = AisStore(dir_.file("ais.sqlite3"), std::move(db).value(), ais_lock_poisoned_text,
                          [this] { return now_; });
        ais_ = std::make_shared<AisState>(store_);
        options_ = std::make_shared<links::LinksOptions>(store_);
        links::LinksManagerParts parts;
        parts.options = options_;
        links::LinksConfig config;
        config.auto_connect = false;
        links_ = std::make_shared<links::LinksState>(
            links::make_links_state(links::make_links_manager(std::move(config), std::move(parts))));
    }

    // A link of the table in the given state, as its thread would have set it.
    void add_udp_link(std::uint16_t port, links::LinkState state) {
        const std::string id = "udp:" + std::to_string(port);
        auto handle = std::make_shared<links::LinkHandle>(id, "UDP " + std::to_string(port), links::LinkOrigin::Auto,
                                                          true, links::LinkKind::Udp,
                                                          "0.0.0.0:" + std::to_string(port));
        if (state == links::LinkState::Listening) links::set_link_up(*handle, state);
        else handle->lock_status()->state = state;
        auto manager = links_->manager->lock_state();
        manager->links.insert_or_assign(id, links::LinkEntry{links::LinkSpec::udp(port), handle,
                                              std::make_shared<std::atomic<bool>>(false), std::nullopt,
                                              links::LinkOrigin::Auto, true});
    }

    void store_report(const TargetReport& report) {
        auto stored = upsert_target(store_, report);
        ASSERT_TRUE(stored) << stored.error();
    }

    // A vessel with a position seen `age` before now.
    TargetReport seen(std::uint32_t mmsi, std::chrono::milliseconds age) {
        TargetReport report;
        report.mmsi = mmsi;
        report.lat = 12.25;
        report.lon = 109.5;
        report.sog = 6.5;
        report.ship_class = "class_a";
        report.last_seen_at = now_ - age;
        return report;
    }

    // Runs SQL on the store's connection.
    void execute(const std::string& sql) {
        auto guard = lock_ais_store(store_);
        ASSERT_TRUE(guard);
        auto done = guard->db().execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }

    std::int64_t count(const std::string& sql) {
        auto guard = lock_ais_store(store_);
        auto statement = guard->db().prepare(sql);
        EXPECT_TRUE(statement) << sql;
        EXPECT_TRUE(*statement->step());
        return *statement->column_int64(0);
    }

    TempDir dir_;
    UtcTime now_ = utc("2026-05-04T06:00:00.250Z");
    AisStore store_;
    std::shared_ptr<AisState> ais_;
    std::shared_ptr<links::LinksOptions> options_;
    std::shared_ptr<links::LinksState> links_;
};

}  // namespace sondrel::testing
