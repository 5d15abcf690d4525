/*
 * Exercises SpotStore, a SQLite book of fishing spots, through two layers: the typed calls
 * (create_spot, update_spot, list_spots, delete_spot) and the JSON commands (spots_create,
 * spots_list, spots_update, spots_delete). Each test gets a new database file in its own temporary
 * folder. The store reads a fixture-owned clock, so timestamps are fixed and move only through
 * advance(). Every call goes through the lock that lock_spot_store also hands out for raw SQL,
 * which the tests use to damage rows and bulk-fill the book. That shared lock is also why an
 * exception that leaves a lock holder breaks the calls made after it.
 */
#include "store/spot_store.hpp"

#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

#include "lib/commands/spot_commands.hpp"
#include "lib/commands/spot_json.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;

// A fresh fishing.sqlite3 in its own temporary folder, with a clock the test
// moves by hand.
class SpotStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.path() / "fishing.sqlite3";
        // The lambda reads now_ on every call rather than copying it once, so a later advance()
        // changes the timestamps of later writes.
        auto store = SpotStore::open(path_.string(), [this] { return now_; });
        ASSERT_TRUE(store.ok()) << store.error();
        store_.emplace(std::move(store).value());
    }
    // Closes the database before the fixture's members, including the temporary folder, are
    // destroyed.
    void TearDown() override { store_.reset(); }

    const SpotStore& store() const { return *store_; }
    void advance(std::chrono::milliseconds step) { now_ += step; }

    std::size_t stored_count() const {
        auto spots = list_spots(store());
        // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions
        // returning void. A failed listing therefore counts as 0.
        EXPECT_TRUE(spots.ok());
        return spots.ok() ? spots->size() : 0;
    }

    // Runs SQL on the store's own connection (to damage rows, to fill it).
    void execute(const std::string& sql) {
        // The guard holds the store's lock until the end of the call, so no store operation runs
        // during the SQL.
        auto db = lock_spot_store(store());
        ASSERT_TRUE(db.ok());
        auto done = db->db().execute_batch(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // Gives a name and in-range coordinates and leaves every optional field unset.
    static SpotInput valid_input(std::string name = "Rạn Hòn Khoai") {
        SpotInput input;
        input.name = std::move(name);
        input.lat = 8.4;
        input.lon = 104.8;
        return input;
    }

    sondrel::testing::TempDir folder_;
    std::filesystem::path path_;
    // The 123456 microseconds show up as ".123" in stored times, because stored times keep
    // milliseconds only.
    UtcTime now_ = UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) + 8h + 15min +
                   30s + 123456us;
    std::optional<SpotStore> store_;
};

TEST_F(SpotStoreTest, EmptyBookListsAsAnEmptyArray) {
    auto answer = spots_list(store());
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->dump(), "[]");
}

// The input tests the cleaning rules. The name is trimmed. The blank note becomes null. " cá thu"
// trims to an ASCII-case repeat of "Cá thu" and is dropped. The source is trimmed. depthM is
// printed as 12.0 because it is a double. At creation createdAt equals updatedAt.
TEST_F(SpotStoreTest, CreatedSpotIsAnsweredAsReadBack) {
    SpotInput input;
    input.name = "  Rạn Đá Lẻ ";
    input.lat = 10.5;
    input.lon = 106.25;
    input.note = "   ";
    input.species = std::vector<std::string>{"Cá thu", " cá thu", "Mực"};
    input.depth_m = 12;
    input.rating = 4;
    input.source = " own_vessel ";
    auto answer = spots_create(store(), input);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer->dump(),
              R"({"id":1,"name":"Rạn Đá Lẻ","lat":10.5,"lon":106.25,"note":null,)"
              R"("species":["Cá thu","Mực"],"depthM":12.0,"rating":4,"source":"own_vessel",)"
              R"("createdAt":"2026-03-01T08:15:30.123Z","updatedAt":"2026-03-01T08:15:30.123Z"})");
    auto listed = spots_list(store());
    ASSERT_TRUE(listed.ok());
    // The list holds exactly the JSON that creation answered.
    EXPECT_EQ(listed->dump(), "[" + answer->dump() + "]");
}

TEST_F(SpotStoreTest, RefusedCreationsStoreNothing) {
    struct Case {
        const char* what;
        SpotInput input;
        const char* error;
    };
    // Each case differs from a valid spot in the fields its lambda changes and nothing else.
    auto with = [](auto change) {
        SpotInput input = valid_input();
        change(input);
        return input;
    };
    // An empty SpotInput reports the missing name, not the missing coordinates. Removing one
    // coordinate gives the missing-pair error, not a range error. The range error prints the
    // stored-side latitude 8.4 next to the refused value.
    const Case cases[] = {
        {"blank name", with([](SpotInput& i) { i.name = "   "; }), "Ngư trường cần có tên"},
        {"no name at all", SpotInput{}, "Ngư trường cần có tên"},
        {"only lat", with([](SpotInput& i) { i.lon.reset(); }), "Thiếu tọa độ ngư trường (lat, lon)"},
        {"latitude too far", with([](SpotInput& i) { i.lat = 90.5; }), "Tọa độ không hợp lệ: 90.5, 104.8"},
        {"negative depth", with([](SpotInput& i) { i.depth_m = -0.5; }), "Độ sâu không hợp lệ: -0.5"},
        {"rating 0", with([](SpotInput& i) { i.rating = 0; }), "Đánh giá phải từ 1 đến 5"},
        {"rating 6", with([](SpotInput& i) { i.rating = 6; }), "Đánh giá phải từ 1 đến 5"},
        // The checks run name, coordinates, depth, rating; the first one decides.
        {"bad depth and rating", with([](SpotInput& i) { i.depth_m = 20000; i.rating = 9; }),
         "Độ sâu không hợp lệ: 20000"},
        {"bad position and depth", with([](SpotInput& i) { i.lon = 200; i.depth_m = -1; }),
         "Tọa độ không hợp lệ: 8.4, 200"},
    };
    for (const auto& c : cases) {
        auto created = create_spot(store(), c.input);
        ASSERT_FALSE(created.ok()) << c.what;
        EXPECT_EQ(created.error(), c.error) << c.what;
    }
    EXPECT_EQ(stored_count(), 0u);
}

// A creation answers the spot as read back; when that read fails after the
// insert, the error is answered and nothing is stored, so saving it again
// stores it once.
TEST_F(SpotStoreTest, CreationWhoseReadBackFailsStoresNothing) {
    // Each case adds a temporary trigger that runs after the insert and either deletes the new row
    // or overwrites created_at with a blob. Either way the read-back fails. The second error text
    // comes from the database layer and names column 9.
    const struct {
        const char* what;
        const char* trigger_body;
        const char* error;
    } cases[] = {
        {"the new row gone", "DELETE FROM fishing_spots WHERE id = NEW.id;", "Không đọc lại được ngư trường vừa lưu"},
        {"the new row unreadable", "UPDATE fishing_spots SET created_at = x'00' WHERE id = NEW.id;",
         "Invalid column type Blob at index: 9, name: created_at"},
    };
    for (const auto& c : cases) {
        execute(std::string("CREATE TEMP TRIGGER spoil AFTER INSERT ON fishing_spots BEGIN ") + c.trigger_body +
                " END;");
        auto created = create_spot(store(), valid_input());
        ASSERT_FALSE(created.ok()) << c.what;
        EXPECT_EQ(created.error(), c.error) << c.what;
        // A count of 0 shows the insert was undone together with the failed read.
        EXPECT_EQ(stored_count(), 0u) << c.what;
        // The trigger must be dropped before the next case, which creates one with the same name.
        execute("DROP TRIGGER spoil;");
    }
    auto created = create_spot(store(), valid_input());
    ASSERT_TRUE(created.ok()) << created.error();
    // id 1 shows the undone inserts left no mark on the id sequence either.
    EXPECT_EQ(created->id, 1);
    EXPECT_EQ(stored_count(), 1u);
}

TEST_F(SpotStoreTest, BoundsAreValidAndSourcesAreCleaned) {
    // Every value sits exactly on a bound. "AI" is case-sensitive, so it is stored as "manual".
    SpotInput corner = valid_input();
    corner.lat = 90;
    corner.lon = -180;
    corner.depth_m = 0;
    corner.source = "AI";
    auto a = create_spot(store(), corner);
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->source, "manual");
    EXPECT_EQ(a->depth_m, 0.0);

    // The 100-character name is stored cut to 80, and the padded " ai " is kept as "ai".
    SpotInput deep = valid_input(std::string(100, 'n'));
    deep.depth_m = 12000;
    deep.source = " ai ";
    auto b = create_spot(store(), deep);
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(b->source, "ai");
    EXPECT_EQ(b->name, std::string(80, 'n'));
    EXPECT_EQ(b->depth_m, 12000.0);
}

TEST_F(SpotStoreTest, UpdateChangesOnlyTheFieldsGiven) {
    SpotInput first = valid_input();
    first.note = "đá ngầm";
    first.depth_m = 30;
    first.rating = 3;
    first.source = "ai";
    auto created = create_spot(store(), first);
    ASSERT_TRUE(created.ok());
    const std::int64_t id = created->id;
    // Every step's updated_at is 1.5 s after creation: 30.123 + 1.5 = 31.623. The clock does not
    // move between steps.
    advance(1500ms);

    struct Step {
        const char* what;
        SpotInput change;
        std::function<void(const FishingSpot&)> check;
    };
    // The input starts with every field absent, and an absent field means keep what is stored.
    auto only = [](auto change) {
        SpotInput input;
        change(input);
        return input;
    };
    // The steps build on one another, so each starts from the spot the previous step left. An
    // absent note is kept while an empty one removes it, the source cannot be changed by an
    // update, and a new species list replaces the old one after cleaning.
    const Step steps[] = {
        {"lat alone keeps the stored lon", only([](SpotInput& i) { i.lat = -45.5; }),
         [](const FishingSpot& s) {
             EXPECT_EQ(s.lat, -45.5);
             EXPECT_EQ(s.lon, 104.8);
         }},
        {"note null keeps the note", only([](SpotInput& i) { i.note.reset(); }),
         [](const FishingSpot& s) { EXPECT_EQ(s.note, "đá ngầm"); }},
        {"empty note removes it", only([](SpotInput& i) { i.note = ""; }),
         [](const FishingSpot& s) { EXPECT_FALSE(s.note.has_value()); }},
        {"source never changes", only([](SpotInput& i) { i.source = "own_vessel"; }),
         [](const FishingSpot& s) { EXPECT_EQ(s.source, "ai"); }},
        {"depth and rating stay when absent", only([](SpotInput& i) { i.name = " Mới "; }),
         [](const FishingSpot& s) {
             EXPECT_EQ(s.name, "Mới");
             EXPECT_EQ(s.depth_m, 30.0);
             EXPECT_EQ(s.rating, 3);
         }},
        {"species replaced", only([](SpotInput& i) { i.species = std::vector<std::string>{"b", "B", ""}; }),
         [](const FishingSpot& s) { EXPECT_EQ(s.species, std::vector<std::string>{"b"}); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        auto changed = update_spot(store(), id, step.change);
        ASSERT_TRUE(changed.ok()) << changed.error();
        step.check(*changed);
        EXPECT_EQ(changed->created_at, "2026-03-01T08:15:30.123Z");
        EXPECT_EQ(changed->updated_at, "2026-03-01T08:15:31.623Z");
        // What the update answers is what the book now holds.
        auto db = lock_spot_store(store());
        ASSERT_TRUE(db.ok());
        auto stored = get_spot(db->db(), id);
        ASSERT_TRUE(stored.ok() && stored->has_value());
        EXPECT_EQ(spot_to_json(**stored), spot_to_json(*changed));
    }
}

TEST_F(SpotStoreTest, RefusedUpdatesChangeNothing) {
    auto created = create_spot(store(), valid_input());
    ASSERT_TRUE(created.ok());
    const auto before = spot_to_json(*created);
    struct Case {
        SpotInput change;
        const char* error;
    };
    auto only = [](auto change) {
        SpotInput input;
        change(input);
        return input;
    };
    // Each pair has one bad field beside another change: a blank name is reported before the
    // latitude of 100. The error for lon 180.5 is printed with the stored lat 8.4. The depth error
    // outranks the valid rating, and the rating error keeps note "x" from being saved.
    const Case cases[] = {
        {only([](SpotInput& i) { i.name = " "; i.lat = 100; }), "Ngư trường cần có tên"},
        {only([](SpotInput& i) { i.lon = 180.5; }), "Tọa độ không hợp lệ: 8.4, 180.5"},
        {only([](SpotInput& i) { i.depth_m = 12000.5; i.rating = 2; }), "Độ sâu không hợp lệ: 12000.5"},
        {only([](SpotInput& i) { i.note = "x"; i.rating = 0; }), "Đánh giá phải từ 1 đến 5"},
    };
    for (const auto& c : cases) {
        auto changed = update_spot(store(), created->id, c.change);
        ASSERT_FALSE(changed.ok());
        EXPECT_EQ(changed.error(), c.error);
    }
    auto listed = list_spots(store());
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    // Equal JSON, including updatedAt, shows the refused updates wrote nothing.
    EXPECT_EQ(spot_to_json(listed->front()), before);
}

// An unknown id is an error for update, with the id in the message. For delete it is a successful
// answer of JSON false, so deleting twice gives true and then false.
TEST_F(SpotStoreTest, UnknownIdsFailUpdateAndAnswerFalseOnDelete) {
    auto changed = spots_update(store(), 7, valid_input());
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error(), "Không có ngư trường #7");
    auto deleted = spots_delete(store(), 7);
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted->dump(), "false");

    auto created = create_spot(store(), valid_input());
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(spots_delete(store(), created->id)->dump(), "true");
    EXPECT_EQ(spots_delete(store(), created->id)->dump(), "false");
}

// Spots are listed by updatedAt, newest first, then by higher id. B (id 2) and C (id 3) share a
// millisecond, so C comes first, giving CBA. Updating A a millisecond later moves it to the front,
// giving ACB.
TEST_F(SpotStoreTest, ListsMostRecentlyChangedFirstThenHigherId) {
    auto a = create_spot(store(), valid_input("A"));
    advance(1ms);
    auto b = create_spot(store(), valid_input("B"));
    auto c = create_spot(store(), valid_input("C"));  // same millisecond as B
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    auto names = [this] {
        std::string out;
        const auto spots = list_spots(store());
        for (const auto& spot : *spots) out += spot.name;
        return out;
    };
    EXPECT_EQ(names(), "CBA");
    advance(1ms);
    SpotInput touch;
    touch.rating = 5;
    ASSERT_TRUE(update_spot(store(), a->id, touch).ok());
    EXPECT_EQ(names(), "ACB");
}

TEST_F(SpotStoreTest, StopsAt2000SpotsUntilOneIsDeleted) {
    // The recursive query inserts 2000 rows directly, without create_spot, so the limit is
    // enforced on the rows that are stored, whichever way they got there.
    execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO fishing_spots (name, lat, lon, created_at, updated_at) "
        "SELECT 'spot ' || i, 0, 0, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z' FROM n;");
    auto refused = create_spot(store(), valid_input());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Đã đủ 2000 ngư trường, hãy xóa bớt trước khi lưu thêm");
    EXPECT_EQ(stored_count(), 2000u);
    ASSERT_TRUE(*delete_spot(store(), 17));
    auto created = create_spot(store(), valid_input());
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created->id, 2001);  // ids of deleted rows are never given again
    EXPECT_EQ(stored_count(), 2000u);
}

TEST_F(SpotStoreTest, ConcurrentCreationsNeverPassTheLimit) {
    // 1990 rows leave 10 places for 30 attempts from 6 threads of 5, so exactly 20 are refused.
    // The final count of 2000 shows that no two creations both passed the limit check.
    execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1990) "
        "INSERT INTO fishing_spots (name, lat, lon, created_at, updated_at) "
        "SELECT 'spot ' || i, 0, 0, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z' FROM n;");
    std::atomic<int> refused = 0;
    std::vector<std::thread> crews;
    for (int t = 0; t < 6; ++t) {
        crews.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                if (!create_spot(store(), valid_input()).ok()) ++refused;
            }
        });
    }
    for (auto& crew : crews) crew.join();
    EXPECT_EQ(stored_count(), 2000u);
    EXPECT_EQ(refused.load(), 20);
}

TEST_F(SpotStoreTest, DamagedRowsAreReadAsTheRulesSay) {
    // The rows are listed by updated_at text, and "t3" comes after "t1" and "t2", so the third
    // inserted row is index 0. Species that are not a JSON array of strings read as an empty list.
    // Ratings of 300 and -1 read as absent.
    execute(
        "INSERT INTO fishing_spots (name, lat, lon, species, rating, created_at, updated_at) VALUES "
        "('bad species', 1, 2, 'not json', 300, 't1', 't1'),"
        "('object species', 1, 2, '{\"a\":1}', -1, 't2', 't2'),"
        "(CAST(X'41FF42' AS TEXT), 1, 2, '[\"ok\"]', 5, 't3', 't3');");
    auto spots = list_spots(store());
    ASSERT_TRUE(spots.ok()) << spots.error();
    ASSERT_EQ(spots->size(), 3u);
    EXPECT_EQ((*spots)[0].name, "A\uFFFDB");  // not UTF-8: replaced, never refused by JSON
    EXPECT_EQ((*spots)[0].species, std::vector<std::string>{"ok"});
    EXPECT_EQ((*spots)[1].species, std::vector<std::string>{});
    EXPECT_FALSE((*spots)[1].rating.has_value());
    EXPECT_EQ((*spots)[2].species, std::vector<std::string>{});
    EXPECT_FALSE((*spots)[2].rating.has_value());
    // Every damaged row can still be written out as JSON.
    EXPECT_NO_THROW((void)spots_list(store())->dump());

    // A value of the wrong kind fails the whole list with the database layer's text.
    execute("INSERT INTO fishing_spots (name, lat, lon, created_at, updated_at) "
            "VALUES ('text lat', 'north', 2, 't4', 't4');");
    // Text in a number column fails the whole listing instead of skipping the row.
    auto failed = list_spots(store());
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("lat"), std::string::npos) << failed.error();
    execute("DELETE FROM fishing_spots WHERE name = 'text lat';"
            "INSERT INTO fishing_spots (name, lat, lon, rating, created_at, updated_at) "
            "VALUES ('real rating', 1, 2, 4.5, 't5', 't5');");
    // An out-of-range integer rating reads as absent, but a real rating such as 4.5 fails the
    // listing, and the error names rating.
    auto real_rating = list_spots(store());
    ASSERT_FALSE(real_rating.ok());
    EXPECT_NE(real_rating.error().find("rating"), std::string::npos) << real_rating.error();
}

TEST_F(SpotStoreTest, ReopeningKeepsTheRowsAndTheSettingsTable) {
    ASSERT_TRUE(create_spot(store(), valid_input()).ok());
    store_.reset();
    // Reopens without a clock argument. The row written earlier and the app_settings table are
    // both still in the file.
    auto again = SpotStore::open(path_.string());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(list_spots(*again)->size(), 1u);
    auto db = lock_spot_store(*again);
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(db->db().execute("INSERT INTO app_settings (key, value) VALUES ('k', 'v')").ok());
}

TEST_F(SpotStoreTest, HolderLeavingByAnExceptionPoisonsTheLock) {
    try {
        // The guard is released while the exception unwinds, after it was taken successfully.
        auto guard = lock_spot_store(store());
        ASSERT_TRUE(guard.ok());
        throw std::runtime_error("holder failed half-way");
    } catch (const std::runtime_error&) {
    }
    // From then on, reads and writes alike fail with the poisoned-lock text instead of running.
    auto listed = list_spots(store());
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "Fishing spot database lock poisoned");
    EXPECT_EQ(create_spot(store(), valid_input()).error(), "Fishing spot database lock poisoned");
}

}  // namespace
}  // namespace sondrel
