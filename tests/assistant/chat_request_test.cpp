// Reading the chat panel's question: the records of the request and its map
// snapshot, their object and array forms, and every refusal text.
#include "assistant/request/chat_request.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json_parser.hpp"

namespace sondrel {
namespace {

// Tests the reader that turns a parsed JSON value into a ChatRequest. Each case builds a text,
// parses it with json::parse_json and passes the value to read_chat_request through read, then
// checks either the fields read or the exact refusal text. Object requests are built by
// request_with around the five required texts held here, so each case writes only the members it
// tests. The cases cover the object form and the positional array form, null against absent,
// unknown keys, duplicates, length and type refusals, and which fault is reported first.
constexpr const char* kRequiredTexts =
    R"("requestId":"r1","conversationId":"c1","userMessageId":"u1","assistantMessageId":"a1","message":"Hi")";

// Parses and reads in one step; a parse failure is recorded as a test failure with the offending
// text, so a case cannot pass on input that never reached the reader.
Result<ChatRequest> read(const std::string& text) {
    auto value = json::parse_json(text);
    EXPECT_TRUE(value) << text;
    // Returns an error rather than stopping, so the calling case still runs its own assertions on
    // a failed result.
    if (!value) return Error{"unparsable test input"};
    return read_chat_request(*value, {});
}

// A request of the five required texts plus `extra` members.
std::string request_with(const std::string& extra) {
    // An empty extra adds no comma. A key in extra that repeats a required one, such as message,
    // makes the object hold that key twice, which the reader refuses as a duplicate.
    return std::string("{") + kRequiredTexts + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(ChatRequestReader, FiveRequiredTextsGiveAnEmptyMapContext) {
    auto request = read(request_with(""));
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->request_id, "r1");
    EXPECT_EQ(request->conversation_id, "c1");
    EXPECT_EQ(request->user_message_id, "u1");
    EXPECT_EQ(request->assistant_message_id, "a1");
    EXPECT_EQ(request->message, "Hi");
    // All seven context members stay unset when the request has no context member at all.
    EXPECT_FALSE(request->context.center || request->context.zoom || request->context.bounds ||
                 request->context.picked || request->context.date || request->context.zone ||
                 request->context.workspace);
    EXPECT_FALSE(request->sondrel_api);
    EXPECT_FALSE(request->language);
    EXPECT_FALSE(request->turn_id);
}

TEST(ChatRequestReader, ReadsAWholeMapSnapshot) {
    // Sets every context member and the three optional top-level texts. The second ocean layer
    // carries only its id, to show which members default to empty text and which stay unset.
    auto request = read(request_with(R"(
        "context": {
          "center": [106.7, 10], "zoom": 9, "bounds": [100, 5, 110.5, 12], "picked": [107, 11],
          "date": "2025-06-01",
          "zone": {"id": "z1", "name": "Bãi", "ring": [[106,10],[107,10],[107,11]]},
          "workspace": {
            "ocean": [{"id": "sst", "name": "Nhiệt độ", "unit": "°C", "presentation": "fill", "depth": "0 m"},
                      {"id": "chl"}],
            "depth": -30.4,
            "species": [{"id": "tuna", "name": "Cá ngừ"}],
            "weather": [],
            "closures": true,
            "preset": {"id": "fishing"},
            "options": {"ocean": [{"id": "sst", "name": "SST"}], "oceanLocked": ["chl"],
                        "species": [{"id": "x"}], "speciesLocked": true},
            "area": {"region": "vn-south", "name": "Nam Bộ", "country": "VN",
                     "boxes": [[100, 5, 110, 12], [110, 5, 100, 12]]}
          }
        },
        "sondrelApi": "https://example.invalid", "language": "en", "turnId": " t-1 ")"));
    ASSERT_TRUE(request) << request.error();
    const MapContext& map = request->context;
    EXPECT_EQ(map.center, (LonLat{106.7, 10}));
    EXPECT_EQ(map.zoom, 9.0);
    EXPECT_EQ(map.bounds, (BoundingBox{100, 5, 110.5, 12}));
    EXPECT_EQ(map.picked, (LonLat{107, 11}));
    EXPECT_EQ(map.date, "2025-06-01");
    ASSERT_TRUE(map.zone);
    EXPECT_EQ(map.zone->ring.size(), 3U);
    // drawn is not in the input and reads as false.
    EXPECT_FALSE(map.zone->drawn);
    ASSERT_TRUE(map.workspace);
    const WorkspaceContext& ws = *map.workspace;
    ASSERT_EQ(ws.ocean.size(), 2U);
    EXPECT_EQ(ws.ocean[0].name, "Nhiệt độ");
    EXPECT_EQ(ws.ocean[0].unit, "°C");
    EXPECT_EQ(ws.ocean[0].depth, "0 m");
    EXPECT_EQ(ws.ocean[1].id, "chl");
    // A missing name reads as empty text, while a missing unit stays unset.
    EXPECT_EQ(ws.ocean[1].name, "");
    EXPECT_FALSE(ws.ocean[1].unit);
    EXPECT_EQ(ws.depth, -30.4);
    ASSERT_EQ(ws.species.size(), 1U);
    EXPECT_EQ(ws.species[0].name, "Cá ngừ");
    EXPECT_TRUE(ws.weather.empty());
    EXPECT_EQ(ws.closures, true);
    ASSERT_TRUE(ws.preset);
    EXPECT_EQ(ws.preset->id, "fishing");
    ASSERT_TRUE(ws.options);
    EXPECT_EQ(ws.options->ocean.size(), 1U);
    // oceanLocked is read as a plain list of ids.
    EXPECT_EQ(ws.options->ocean_locked, std::vector<std::string>{"chl"});
    EXPECT_TRUE(ws.options->species_locked);  // the "species" key is ignored
    // A lock flag that is absent from options reads as false.
    EXPECT_FALSE(ws.options->weather_locked);
    ASSERT_TRUE(ws.area);
    EXPECT_EQ(ws.area->country, "VN");
    EXPECT_EQ(ws.area->boxes.size(), 2U);  // the reader keeps a reversed box; its users skip it
    EXPECT_EQ(request->sondrel_api, "https://example.invalid");
    EXPECT_EQ(request->language, "en");
    EXPECT_EQ(request->turn_id, " t-1 ");  // trimmed by the chat command, not here
}

// Null is "absent" for optional fields only.
TEST(ChatRequestReader, NullMeansAbsentOnlyForOptionalFields) {
    struct Case {
        const char* extra;
        const char* error;  // empty: read
    };
    // The first four cases use null or an empty object where a member is optional, and read. The
    // rest use null where a value is needed: context is optional when absent, yet "context": null
    // is refused as not a MapContext.
    const Case cases[] = {
        {R"("language": null, "sondrelApi": null, "turnId": null)", ""},
        {R"("context": {"zone": null, "workspace": null, "center": null, "date": null})", ""},
        {R"("context": {"workspace": {"depth": null, "closures": null, "preset": null, "area": null}})", ""},
        {R"("context": {})", ""},
        {R"("context": null)", "invalid type: null, expected struct MapContext"},
        {R"("context": {"zone": {"ring": [], "drawn": null}})", "invalid type: null, expected a boolean"},
        {R"("context": {"workspace": {"ocean": null}})", "invalid type: null, expected a sequence"},
        {R"("context": {"workspace": {"options": {"speciesLocked": null}}})",
         "invalid type: null, expected a boolean"},
        {R"("context": {"workspace": {"species": [{"id": null}]}})", "invalid type: null, expected a string"},
        {R"("context": {"workspace": {"area": {"boxes": null}}})", "invalid type: null, expected a sequence"},
    };
    for (const Case& c : cases) {
        auto request = read(request_with(c.extra));
        // An empty expected error marks a case that must read.
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(request) << c.extra << ": " << request.error();
        } else {
            // Stops at the first case that reads when it should not, so error() is only asked of a
            // failed result.
            ASSERT_FALSE(request) << c.extra;
            EXPECT_EQ(request.error(), c.error) << c.extra;
        }
    }
}

TEST(ChatRequestReader, Refusals) {
    struct Case {
        std::string json;
        const char* error;
    };
    // Each refusal names the expected shape; for example, bounds given as [1, 2, 3] is refused
    // with "invalid length 3, expected an array of length 4". The last two cases show that a
    // top-level string or number is refused as not a ChatRequest.
    const Case cases[] = {
        {R"({"requestId":"r"})", "missing field `conversationId`"},
        {request_with(R"("sondrelApi": 5)"), "invalid type: integer `5`, expected a string"},
        {request_with(R"("context": {"bounds": [1, 2, 3]})"), "invalid length 3, expected an array of length 4"},
        {request_with(R"("context": {"center": [1]})"), "invalid length 1, expected an array of length 2"},
        {request_with(R"("context": {"zoom": "9"})"), "invalid type: string \"9\", expected f64"},
        {request_with(R"("context": {"zone": {"name": "n"}})"), "missing field `ring`"},
        {request_with(R"("context": {"zone": "z"})"), "invalid type: string \"z\", expected struct ZoneContext"},
        {request_with(R"("context": {"workspace": 3})"), "invalid type: integer `3`, expected struct WorkspaceContext"},
        {request_with(R"("context": {"workspace": {"preset": "p"}})"),
         "invalid type: string \"p\", expected struct NamedId"},
        {request_with(R"("context": {"workspace": {"ocean": [{"id": "a"}, 7]}})"),
         "invalid type: integer `7`, expected struct WorkspaceLayer"},
        {request_with(R"("context": {"workspace": {"options": true}})"),
         "invalid type: boolean `true`, expected struct ProposeOptions"},
        {request_with(R"("context": {"workspace": {"area": []  , "closures": "on"}})"),
         "invalid type: string \"on\", expected a boolean"},
        {request_with(R"("context": {"workspace": {"area": {"boxes": [[1,2,3,4],[1,2]]}}})"),
         "invalid length 2, expected an array of length 4"},
        {request_with(R"("context": {"workspace": {"area": 1}})"),
         "invalid type: integer `1`, expected struct AccountArea"},
        {request_with(R"("message": "again")"), "duplicate field `message`"},
        {request_with(R"("context": {"zoom": 1, "zoom": 2})"), "duplicate field `zoom`"},
        {request_with(R"("context": {"workspace": {"species": [{"id": "a", "id": "b"}]}})"),
         "duplicate field `id`"},
        {"\"question\"", "invalid type: string \"question\", expected struct ChatRequest"},
        {"7", "invalid type: integer `7`, expected struct ChatRequest"},
    };
    // The exact text is compared, so any change to a refusal message must be matched here.
    for (const Case& c : cases) {
        auto request = read(c.json);
        ASSERT_FALSE(request) << c.json;
        EXPECT_EQ(request.error(), c.error) << c.json;
    }
}

// Values are read as the text runs: the first faulty value written is the
// one reported, and a missing field only after every value present.
TEST(ChatRequestReader, ReportsTheFirstFaultOfTheText) {
    // message comes before requestId in the text, so its fault is the one reported, even though
    // requestId is also wrong and four required fields are missing.
    auto request = read(R"({"message": 1, "requestId": 2})");
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), "invalid type: integer `1`, expected a string");
    // The bad turnId is reported ahead of all five missing required fields, because missing fields
    // are checked only after every value present has been read.
    request = read(R"({"turnId": false})");
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), "invalid type: boolean `false`, expected a string");
}

TEST(ChatRequestReader, UnknownKeysAreIgnoredAtEveryLevel) {
    // Adds unknown keys at the top level and inside context, zone, workspace, an ocean layer,
    // options and area.
    auto request = read(request_with(R"(
        "extra": {"deep": [1, {"x": null}]},
        "context": {"unknown": [], "zone": {"ring": [], "color": "red"},
                    "workspace": {"x": 1, "ocean": [{"id": "a", "y": {}}],
                                  "options": {"weather": [1], "weatherLocked": true},
                                  "area": {"z": null}}})"));
    ASSERT_TRUE(request) << request.error();
    // The unknown weather key in options does not stop weatherLocked beside it from being read.
    EXPECT_TRUE(request->context.workspace->options->weather_locked);
}

TEST(ChatRequestReader, ArrayForms) {
    struct Case {
        std::string json;
        const char* error;  // empty: read
    };
    // In the array form, the elements are the five texts, then context, sondrelApi, language and
    // turnId, nine in all. Eight elements are refused as too few, and ten as "expected fewer
    // elements in array". context may itself be an object or an array: one of six or seven
    // elements reads, one of three is refused.
    const Case cases[] = {
        {R"(["r","c","u","a","m",{},null,null,null])", ""},
        {R"(["r","c","u","a","m",[null,null,null,null,null,null],"api","vi","t"])", ""},
        {R"(["r","c","u","a","m",[null,null,null,null,null,null,[[],null,[]]],null,null,null])", ""},
        {R"(["r","c","u","a","m",{},null,null])", "invalid length 8, expected struct ChatRequest with 9 elements"},
        {R"(["r","c","u","a","m",null,null,null,null])", "invalid type: null, expected struct MapContext"},
        {R"(["r","c","u","a","m",{},null,null,null,null])", "invalid length 10, expected fewer elements in array"},
        {R"(["r","c","u","a","m",[null,null,null],null,null,null])",
         "invalid length 3, expected struct MapContext with 7 elements"},
        {R"(["r","c","u","a","m",{"zone":[null,"n"]},null,null,null])",
         "invalid length 2, expected struct ZoneContext with 4 elements"},
        {R"(["r","c","u","a","m",{"workspace":[[],1,[],[],true,["p"],[[{"id":"s"}],[],true],["r","n","VN",[]]]},null,null,null])",
         ""},
    };
    // Each case is checked the same way as in the null cases above.
    for (const Case& c : cases) {
        auto request = read(c.json);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(request) << c.json << ": " << request.error();
        } else {
            ASSERT_FALSE(request) << c.json;
            EXPECT_EQ(request.error(), c.error) << c.json;
        }
    }
    // Rereads the last case to check where each positional workspace element lands.
    auto request = read(
        R"(["r","c","u","a","m",{"workspace":[[],1,[],[],true,["p"],[[{"id":"s"}],[],true],["r","n","VN",[]]]},null,null,null])");
    ASSERT_TRUE(request);
    const WorkspaceContext& ws = *request->context.workspace;
    // The second workspace element is the depth.
    EXPECT_EQ(ws.depth, 1.0);
    EXPECT_EQ(ws.preset->id, "p");
    EXPECT_EQ(ws.options->ocean.at(0).id, "s");
    // options given as three elements reads species_locked from its third element and leaves
    // weather_locked false.
    EXPECT_TRUE(ws.options->species_locked);
    EXPECT_FALSE(ws.options->weather_locked);
    EXPECT_EQ(ws.area->region, "r");
    // The area's fourth element, an empty array, gives no boxes.
    EXPECT_FALSE(ws.area->boxes.size());
}

}  // namespace
}  // namespace sondrel
