// The setup hook's first steps on a temporary folder: where the data folder
// is, the three stores created there, old track samples purged, obsolete
// settings deleted, and a folder that cannot be made.
#include "lib/data_stores.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <optional>

#include <filesystem>
#include <fstream>

#include "dispatch/fake_app.hpp"
#include "support/temp_dir.hpp"
#include "time/store_time.hpp"

namespace sondrel {
namespace {

// Runs SQL on the file with a connection of its own; the first column of
// the first row, or "" when there is none.
std::string query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string out;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* target, int, char** values, char**) {
            if (values[0] != nullptr) *static_cast<std::string*>(target) = values[0];
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

// Sets (or with nullptr unsets) an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataStores, DataFolderFallsBackStepByStep) {
    testing::FakeApp app;
    app.data_dir = "/resolved/by/the/framework";
    {
        ScopedEnv dir("SONDREL_AIS_DIR", "/from/the/variable");
        EXPECT_EQ(choose_data_dir(app), "/resolved/by/the/framework");
        app.data_dir.reset();
        EXPECT_EQ(choose_data_dir(app), "/from/the/variable");
    }
    ScopedEnv no_dir("SONDREL_AIS_DIR", nullptr);
    {
        ScopedEnv home("HOME", "/home/crew");
        EXPECT_EQ(choose_data_dir(app), "/home/crew/.local/share/com.halvoria.sondrel.app");
    }
    ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(choose_data_dir(app), ".");
}

TEST(DataStores, CreatesTheStoresPurgesOldSamplesAndObsoleteSettings) {
    testing::TempDir folder;
    const std::string dir = folder.file("data/sondrel");
    const UtcTime now = parse_time_text("2025-09-01T00:00:00Z").value();
    {
        auto first = open_data_stores(dir, now);
        ASSERT_TRUE(first) << first.error();
    }
    for (const char* name : {"ais.sqlite3", "fishing.sqlite3", "assistant.sqlite3"}) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / name)) << name;
    }
    const std::string ais = dir + "/ais.sqlite3";
    const std::string cutoff = format_store_time(now - track_sample_retention);
    const std::string too_old = format_store_time(now - track_sample_retention - std::chrono::milliseconds(1));
    query(ais, "INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon) VALUES (1, '" + cutoff +
                   "', 1, 2), (2, '" + too_old + "', 1, 2)");
    const std::string fishing = dir + "/fishing.sqlite3";
    query(fishing,
          "INSERT INTO app_settings (key, value) VALUES ('anthropic_api_key', 'k'), ('anthropic_model', 'm'), "
          "('kept', 'v')");

    auto again = open_data_stores(dir, now);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(query(ais, "SELECT group_concat(mmsi) FROM ais_track_samples"), "1");
    EXPECT_EQ(query(fishing, "SELECT group_concat(key) FROM app_settings"), "kept");
}

TEST(DataStores, AFileWhereTheFolderShouldBeFailsWithTheSystemText) {
    testing::TempDir folder;
    std::ofstream(folder.file("plain")) << "x";
    auto opened = open_data_stores(folder.file("plain/below"), system_clock_now());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace sondrel
