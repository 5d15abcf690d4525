// The fishing-spot tools over real fishing.sqlite3 and ais.sqlite3 files:
// how the model's arguments become a spot, what the store refuses, the one
// change notice per change, and the listing's query, order and limit.
#include "assistant/tools/spot_tools.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tool_store_fixture.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Wraps the four tools over the fixture's spot and AIS stores. Each change notice increments
// notices, which lets a test check that exactly one notice follows each successful change and none
// follows a failure.
class SpotToolsTest : public testing::ToolStoreTest {
public:
    int notices = 0;
    SpotsChangedNotice changed = [this] { ++notices; };

    ToolResult save(const json& args, UiLanguage language = UiLanguage::english) {
        return save_fishing_spot_tool(spots, ais, language, args, changed);
    }
    ToolResult update(const json& args, UiLanguage language = UiLanguage::english) {
        return update_fishing_spot_tool(spots, language, args, changed);
    }
    ToolResult remove(const json& args, UiLanguage language = UiLanguage::english) {
        return delete_fishing_spot_tool(spots, language, args, changed);
    }
    ToolResult list(const json& args, UiLanguage language = UiLanguage::english) {
        return list_fishing_spots_tool(spots, ais, language, args);
    }

    // Counts through list_spots directly, not through the listing tool. On a store error it
    // records a failure and returns 0.
    std::size_t stored_count() {
        auto all = list_spots(spots);
        EXPECT_TRUE(all.ok());
        return all ? all->size() : 0;
    }

    // Reads the row while holding the store lock and records a failure when the row is absent, so
    // the dereference assumes the id exists.
    FishingSpot stored(std::int64_t id) {
        auto guard = lock_spot_store(spots);
        auto spot = get_spot(guard->db(), id);
        EXPECT_TRUE(spot.ok() && spot->has_value());
        return **spot;
    }
};

// An own vessel at 10.5, 106.5 is present for every case. Coordinates are used only when both are
// numbers, with source "ai". Otherwise, or when use_own_position is exactly true, the vessel's
// position is used. The text "yes" is not a boolean and is ignored, and all five saves succeed,
// hence five notices.
TEST_F(SpotToolsTest, PositionAndSourceFollowTheArguments) {
    add_vessel(574000001, 10.5, 106.5, 1min, true);
    struct Case {
        json args;
        double lat, lon;
        const char* source;
    };
    const Case cases[] = {
        {{{"name", "A"}}, 10.5, 106.5, "own_vessel"},
        {{{"name", "B"}, {"lat", 9.0}, {"lon", 105.0}}, 9.0, 105.0, "ai"},
        {{{"name", "C"}, {"lat", 9.0}, {"lon", 105.0}, {"use_own_position", true}}, 10.5, 106.5, "own_vessel"},
        {{{"name", "D"}, {"lat", 9.0}, {"lon", 105.0}, {"use_own_position", "yes"}}, 9.0, 105.0, "ai"},
        {{{"name", "E"}, {"lat", "9"}, {"lon", "105"}}, 10.5, 106.5, "own_vessel"},
    };
    for (const Case& c : cases) {
        auto result = save(c.args);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["lat"], c.lat) << c.args.dump();
        EXPECT_EQ(result->result["lon"], c.lon) << c.args.dump();
        EXPECT_EQ(result->result["source"], c.source) << c.args.dump();
    }
    EXPECT_EQ(notices, 5);
}

// A single coordinate fails on its own. With no coordinates and no own vessel, the call fails with
// the AIS hint, and neither failure stores a row or sends a notice.
TEST_F(SpotToolsTest, OneCoordinateOrNoOwnPositionFailsAndStoresNothing) {
    auto only_lat = save(json{{"name", "A"}, {"lat", 9.0}});
    ASSERT_FALSE(only_lat.ok());
    EXPECT_EQ(only_lat.error(), "both lat and lon are required");
    auto no_own = save(json{{"name", "A"}}, UiLanguage::english);
    ASSERT_FALSE(no_own.ok());
    EXPECT_EQ(no_own.error(),
              "No own-vessel AIS position yet. Set the own-vessel MMSI or start AIS input (UDP/NMEA) in AIS history.");
    EXPECT_EQ(stored_count(), 0u);
    EXPECT_EQ(notices, 0);
}

// The depth is stored as its absolute value (-40 becomes 40), and only the text entries of species
// are kept. saved_at comes from the fixture's clock, and a save result carries no distance, with
// eleven keys in all.
TEST_F(SpotToolsTest, SaveReadsDepthRatingAndSpeciesLeniently) {
    auto saved = save(json::parse(R"({"name":"  Gò Mực  ","lat":10,"lon":106,"depth_m":-40,"rating":4,
                                      "note":"  đáy cát  ","species":["ca_thu",5,null]})"),
                      UiLanguage::vietnamese);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const json& v = saved->result;
    EXPECT_EQ(v["name"], "Gò Mực");  // the store trims
    EXPECT_EQ(v["note"], "đáy cát");
    EXPECT_EQ(v["depth_m"], 40.0);
    EXPECT_EQ(v["rating"], 4);
    EXPECT_EQ(v["species"], json::array({"ca_thu"}));
    EXPECT_EQ(v["saved_at"], "2025-06-10T12:00:00.000Z");
    EXPECT_EQ(v["position_dm"], "10°00.00'N 106°00.00'E");
    EXPECT_FALSE(v.contains("distance_nm"));
    EXPECT_EQ(v.size(), 11u);
    EXPECT_EQ(saved->summary, "Đã lưu \"Gò Mực\" tại 10°00.00'N 106°00.00'E");

    // A rating of 4.0 is no integer: saved without one; species as a text is ignored.
    auto fraction = save(json::parse(R"({"name":"B","lat":10,"lon":106,"rating":4.0,"species":"ca_thu"})"));
    ASSERT_TRUE(fraction.ok()) << fraction.error();
    EXPECT_TRUE(fraction->result["rating"].is_null());
    EXPECT_EQ(fraction->result["species"], json::array());
}

// Ratings that do not fit in a byte are refused here with an English text. Ratings that fit but
// lie outside 1 to 5 reach the store, whose Vietnamese text comes back even though the interface
// is English. A refusal stores nothing and sends no notice, and a text "4" is treated as no
// rating.
TEST_F(SpotToolsTest, RatingsOutsideTheByteFailHereAndTheStoreJudgesTheRest) {
    struct Case {
        json rating;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {300, "rating must be 1-5"},
        {-1, "rating must be 1-5"},
        {0, "Đánh giá phải từ 1 đến 5"},
        {6, "Đánh giá phải từ 1 đến 5"},
        {255, "Đánh giá phải từ 1 đến 5"},
        // 2^63 is held unsigned: absent, never wrapped to a small rating.
        {json::parse("9223372036854775808"), std::nullopt},
        {json::parse("9223372036854775813"), std::nullopt},
        {json::parse("18446744073709551615"), std::nullopt},
        {json::parse("9223372036854775807"), "rating must be 1-5"},
        {json::parse("-9223372036854775808"), "rating must be 1-5"},
        {"4", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::size_t before = stored_count();
        const int notices_before = notices;
        auto result = save(json{{"name", "R"}, {"lat", 10}, {"lon", 106}, {"rating", c.rating}});
        if (c.error) {
            ASSERT_FALSE(result.ok()) << c.rating.dump();
            EXPECT_EQ(result.error(), *c.error) << c.rating.dump();
            EXPECT_EQ(stored_count(), before);
            EXPECT_EQ(notices, notices_before);
        } else {
            ASSERT_TRUE(result.ok()) << c.rating.dump() << ": " << result.error();
            EXPECT_TRUE(result->result["rating"].is_null()) << c.rating.dump();
        }
    }
}

// The store's own texts pass through unchanged whatever the interface language, and a refused save
// sends no notice.
TEST_F(SpotToolsTest, StoreRefusalsComeBackUnchanged) {
    auto no_name = save(json{{"name", "   "}, {"lat", 10}, {"lon", 106}});
    ASSERT_FALSE(no_name.ok());
    EXPECT_EQ(no_name.error(), "Ngư trường cần có tên");
    auto far = save(json{{"name", "X"}, {"lat", 91}, {"lon", 106}});
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error(), "Tọa độ không hợp lệ: 91, 106");
    EXPECT_EQ(notices, 0);
}

// The clock moves an hour so the update's updated_at (13:00) can be told apart from the unchanged
// saved_at (12:00). Fields absent from the arguments, including the source "ai", keep their stored
// values.
TEST_F(SpotToolsTest, UpdateChangesOnlyTheGivenFields) {
    auto saved = save(json{{"name", "A"}, {"lat", 10}, {"lon", 106}, {"species", {"muc"}}, {"rating", 3}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    const std::int64_t id = saved->result["id"];
    now += 1h;
    auto updated = update(json{{"id", id}, {"note", "rạn san hô"}}, UiLanguage::thai);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(updated->summary, "อัปเดต \"A\" แล้ว");
    const FishingSpot spot = stored(id);
    EXPECT_EQ(spot.note, "rạn san hô");
    EXPECT_EQ(spot.name, "A");
    EXPECT_EQ(spot.lat, 10.0);
    EXPECT_EQ(spot.species, std::vector<std::string>{"muc"});
    EXPECT_EQ(spot.rating, 3);
    EXPECT_EQ(spot.source, "ai");
    EXPECT_EQ(spot.updated_at, "2025-06-10T13:00:00.000Z");
    EXPECT_EQ(updated->result["saved_at"], "2025-06-10T12:00:00.000Z");

    // A latitude alone combines with the stored longitude; an empty list clears.
    auto moved = update(json{{"id", id}, {"lat", 11.0}, {"species", json::array()}});
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(stored(id).lat, 11.0);
    EXPECT_EQ(stored(id).lon, 106.0);
    EXPECT_TRUE(stored(id).species.empty());
    // One save and two updates make three notices.
    EXPECT_EQ(notices, 3);
}

// The same set of bad ids fails both update and delete with one message. A text, a float such as
// 1.0, null, or 2^63 held as unsigned are not taken as ids, and an array fails because it is no
// object. For an unknown id, a rating of 256 fails before the row lookup would.
TEST_F(SpotToolsTest, UpdateAndDeleteNeedAnIntegerId) {
    for (const json& args : {json{{"note", "x"}}, json{{"id", "1"}}, json{{"id", 1.0}}, json{{"id", nullptr}},
                             json{{"id", json::parse("9223372036854775808")}}, json::array()}) {
        auto updated = update(args);
        ASSERT_FALSE(updated.ok()) << args.dump();
        EXPECT_EQ(updated.error(), "missing fishing ground id");
        auto deleted = remove(args);
        ASSERT_FALSE(deleted.ok()) << args.dump();
        EXPECT_EQ(deleted.error(), "missing fishing ground id");
    }
    auto unknown = update(json{{"id", 42}, {"note", "x"}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Không có ngư trường #42");
    auto rating = update(json{{"id", 42}, {"rating", 256}});
    ASSERT_FALSE(rating.ok());
    EXPECT_EQ(rating.error(), "rating must be 1-5");
    EXPECT_EQ(notices, 0);
}

// The notice from the save is cleared so that only the delete is counted. Deleting an unknown id
// fails with an English text, unlike update's store message, and sends no notice.
TEST_F(SpotToolsTest, DeleteAnswersTheNameAndAnUnknownIdSaysNothing) {
    auto saved = save(json{{"name", "Hòn Khoai"}, {"lat", 8.4}, {"lon", 104.8}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    const std::int64_t id = saved->result["id"];
    notices = 0;

    auto unknown = remove(json{{"id", id + 1}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "no fishing ground #" + std::to_string(id + 1));
    EXPECT_EQ(notices, 0);

    auto deleted = remove(json{{"id", id}}, UiLanguage::traditional_chinese);
    ASSERT_TRUE(deleted.ok()) << deleted.error();
    EXPECT_EQ(deleted->result, (json{{"deleted", id}, {"name", "Hòn Khoai"}}));
    EXPECT_EQ(deleted->summary, "已刪除「Hòn Khoai」");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(stored_count(), 0u);
}

// The guard is destroyed while the exception unwinds, and the next lock then fails with the poison
// text instead of deleting, without any notice.
TEST_F(SpotToolsTest, DeleteOfALockedOutStoreFailsWithThePoisonText) {
    // A store whose lock a former holder left by an exception.
    try {
        auto guard = lock_spot_store(spots);
        throw std::runtime_error("left mid-operation");
    } catch (const std::runtime_error&) {
    }
    auto deleted = remove(json{{"id", 1}});
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error(), "Fishing spot database lock poisoned");
    EXPECT_EQ(notices, 0);
}

// Coordinates are given so the listing needs no own vessel. The query is trimmed, including the
// ideographic space U+3000, and compared without regard to case, so "MỰC" finds "Mực" in a name, a
// note or a species. A blank or non-text query lists all four spots.
TEST_F(SpotToolsTest, ListQueryIsTrimmedLowerCasedAndMatchesNameNoteOrSpecies) {
    ASSERT_TRUE(save(json{{"name", "Bãi MỰC lớn"}, {"lat", 10}, {"lon", 106}}).ok());
    ASSERT_TRUE(save(json{{"name", "Gò đá"}, {"note", "nhiều mực ống"}, {"lat", 10}, {"lon", 106}}).ok());
    ASSERT_TRUE(save(json{{"name", "Rạn"}, {"species", {"Mực lá"}}, {"lat", 10}, {"lon", 106}}).ok());
    ASSERT_TRUE(save(json{{"name", "Muc khong dau"}, {"lat", 10}, {"lon", 106}}).ok());
    struct Case {
        json query;
        std::size_t total;
    };
    const Case cases[] = {
        {"  Mực \u3000", 3},  // no accent folding: "Muc" does not match
        {"MỰC LỚN", 1},
        {"   ", 4},
        {"", 4},
        {5, 4},
        {"cá", 0},
    };
    for (const Case& c : cases) {
        auto result = list(json{{"query", c.query}, {"lat", 10}, {"lon", 106}});
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["total"], c.total) << c.query.dump();
    }
}

// The limit is raised to at least 1 and capped at 100, and it falls back to 20 when it is
// negative, a text, a float or absent, while the largest unsigned value is capped rather than
// wrapped. The total and the summary always count all 120 spots, not the listed ones.
TEST_F(SpotToolsTest, ListLimitAndTotal) {
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(save(json{{"name", "S" + std::to_string(i)}, {"lat", 10}, {"lon", 106}}).ok());
    }
    struct Case {
        json limit;
        std::size_t listed;
    };
    const Case cases[] = {{0, 1},      {500, 100}, {-3, 20}, {"5", 20}, {7.0, 20}, {json(), 20},
                          {37, 37},    {json::parse("18446744073709551615"), 100}};
    for (const Case& c : cases) {
        json args = json::object();
        if (!c.limit.is_null()) args["limit"] = c.limit;
        auto result = list(args, UiLanguage::simplified_chinese);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->result["spots"].size(), c.listed) << c.limit.dump();
        EXPECT_EQ(result->result["total"], 120);
        EXPECT_EQ(result->summary, "120 个渔场");
    }
}

// With neither a point nor an own vessel, origin is null and spots come newest first without any
// distance or bearing keys.
TEST_F(SpotToolsTest, ListWithoutReferenceIsNewestFirstWithoutDistances) {
    ASSERT_TRUE(save(json{{"name", "old"}, {"lat", 10}, {"lon", 106}}).ok());
    now += 1min;
    ASSERT_TRUE(save(json{{"name", "new"}, {"lat", 11}, {"lon", 106}}).ok());
    auto result = list(json::object(), UiLanguage::vietnamese);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(result->result["origin"].is_null());
    const json& listed = result->result["spots"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], "new");
    EXPECT_EQ(listed[1]["name"], "old");
    for (const char* key : {"distance_nm", "bearing_deg", "bearing_name"}) EXPECT_FALSE(listed[0].contains(key));
    EXPECT_EQ(result->summary, "2 ngư trường");
}

TEST_F(SpotToolsTest, ListSortsByDistanceFromThePointOrTheOwnVessel) {
    // Saved nearest first, so newest-first order is the reverse of distance.
    ASSERT_TRUE(save(json{{"name", "east"}, {"lat", 10}, {"lon", 106.0396}}).ok());
    now += 1min;
    ASSERT_TRUE(save(json{{"name", "far"}, {"lat", 10.5}, {"lon", 106}}).ok());
    now += 1min;
    ASSERT_TRUE(save(json{{"name", "twin"}, {"lat", 10.5}, {"lon", 106}}).ok());
    add_vessel(574000001, 10, 106, 1min, true);
    auto result = list(json::object());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->result["origin"], (json{{"lat", 10.0}, {"lon", 106.0}}));
    const json& listed = result->result["spots"];
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["name"], "east");
    EXPECT_EQ(listed[0]["distance_nm"], 2.3);  // 2.34 nm
    EXPECT_EQ(listed[0]["bearing_deg"], 90.0);
    EXPECT_EQ(listed[0]["bearing_name"], "E");
    // Equal distances keep the book's newest-first order.
    EXPECT_EQ(listed[1]["name"], "twin");
    EXPECT_EQ(listed[2]["name"], "far");

    auto from_point = list(json{{"lat", 10.5}, {"lon", 106}});
    ASSERT_TRUE(from_point.ok()) << from_point.error();
    EXPECT_EQ(from_point->result["spots"][0]["name"], "twin");
    EXPECT_EQ(from_point->result["spots"][0]["distance_nm"], 0.0);
    EXPECT_EQ(from_point->result["spots"][2]["name"], "east");
}

// A non-numeric own MMSI makes the AIS lookup fail. That error surfaces only when the listing
// falls back to the own vessel, and a given point avoids the lookup.
TEST_F(SpotToolsTest, ListPassesTheAisStoreErrorOnlyWhenItNeedsTheOwnVessel) {
    exec(ais, "INSERT INTO app_settings (key, value) VALUES ('own_mmsi', 'x1')");
    auto needs_own = list(json::object());
    ASSERT_FALSE(needs_own.ok());
    EXPECT_EQ(needs_own.error(), "own MMSI setting is not a number: x1");
    auto with_point = list(json{{"lat", 10}, {"lon", 106}});
    EXPECT_TRUE(with_point.ok());
}

// Each case saves, updates with no fields, deletes and then lists, so the store is empty again and
// the count reads 0 in every language.
TEST_F(SpotToolsTest, SummariesInEveryLanguage) {
    struct Case {
        UiLanguage language;
        const char* saved;
        const char* updated;
        const char* deleted;
        const char* count;
    };
    const Case cases[] = {
        {UiLanguage::vietnamese, "Đã lưu \"N\" tại 10°00.00'N 106°00.00'E", "Đã cập nhật \"N\"", "Đã xóa \"N\"",
         "0 ngư trường"},
        {UiLanguage::english, "Saved \"N\" at 10°00.00'N 106°00.00'E", "Updated \"N\"", "Deleted \"N\"",
         "0 fishing grounds"},
        {UiLanguage::thai, "บันทึก \"N\" ที่ 10°00.00'N 106°00.00'E แล้ว", "อัปเดต \"N\" แล้ว", "ลบ \"N\" แล้ว",
         "แหล่งประมง 0 แห่ง"},
        {UiLanguage::simplified_chinese, "已保存「N」，位置 10°00.00'N 106°00.00'E", "已更新「N」", "已删除「N」",
         "0 个渔场"},
        {UiLanguage::traditional_chinese, "已儲存「N」，位置 10°00.00'N 106°00.00'E", "已更新「N」", "已刪除「N」",
         "0 個漁場"},
    };
    for (const Case& c : cases) {
        auto saved = save(json{{"name", "N"}, {"lat", 10}, {"lon", 106}}, c.language);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(saved->summary, c.saved);
        const std::int64_t id = saved->result["id"];
        auto updated = update(json{{"id", id}}, c.language);
        ASSERT_TRUE(updated.ok()) << updated.error();
        EXPECT_EQ(updated->summary, c.updated);
        auto deleted = remove(json{{"id", id}}, c.language);
        ASSERT_TRUE(deleted.ok()) << deleted.error();
        EXPECT_EQ(deleted->summary, c.deleted);
        auto listed = list(json::object(), c.language);
        ASSERT_TRUE(listed.ok()) << listed.error();
        EXPECT_EQ(listed->summary, c.count);
    }
}

}  // namespace
}  // namespace sondrel
