// The tool list the model is sent: its order, its shape and the schema
// details the tool bodies and the model rely on.
#include "assistant/turn/tool_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sondrel {
namespace {

using nlohmann::json;

// This is a linear search by name. On a miss it records a non-fatal failure and returns a static
// null json; the caller's next .at() on it then throws, and gtest reports the test as failed.
const json& tool_named(const json& list, const std::string& name) {
    for (const json& entry : list) {
        if (entry.at("name") == name) return entry;
    }
    static const json none;
    ADD_FAILURE() << "no tool " << name;
    return none;
}

// Entries are checked by index, so the order of the tools is part of what is tested. Each entry
// must have exactly three keys, and each schema must be a closed object.
TEST(ToolCatalogue, HoldsTheFifteenToolsInOrderWithThreeKeysEach) {
    const json list = assistant_tool_list();
    ASSERT_TRUE(list.is_array());
    const std::vector<std::string> names = {
        "get_own_vessel_position", "list_nearby_vessels", "get_fishing_conditions", "get_zone_conditions",
        "list_fishing_zones",      "get_fishing_closures", "app_guide",             "save_fishing_spot",
        "update_fishing_spot",     "delete_fishing_spot",  "list_fishing_spots",    "show_chart",
        "show_map",                "show_on_map",          "propose_map_view"};
    ASSERT_EQ(list.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const json& entry = list[i];
        EXPECT_EQ(entry.at("name"), names[i]);
        EXPECT_EQ(entry.size(), 3u) << names[i];
        EXPECT_TRUE(entry.at("description").is_string());
        const json& schema = entry.at("input_schema");
        EXPECT_EQ(schema.at("type"), "object");
        EXPECT_TRUE(schema.at("properties").is_object());
        EXPECT_EQ(schema.at("additionalProperties"), false);
        EXPECT_TRUE(is_catalogued_tool(names[i]));
    }
    // Names outside the list are refused, the empty string included.
    EXPECT_FALSE(is_catalogued_tool("get_weather"));
    EXPECT_FALSE(is_catalogued_tool(""));
    // Two separate calls must give equal values, so the list is built the same way every time.
    EXPECT_EQ(assistant_tool_list(), list) << "every call builds the same value";
}

// dump() writes object keys in sorted order, so this exact string proves that a tool without
// arguments has exactly these three keys, with no "required" key and empty properties.
TEST(ToolCatalogue, ToolsWithoutArgumentsSendAnEmptyObjectAndNoRequiredKey) {
    const json list = assistant_tool_list();
    for (const char* name : {"get_own_vessel_position", "list_fishing_zones"}) {
        const json& schema = tool_named(list, name).at("input_schema");
        EXPECT_EQ(schema.dump(), R"({"additionalProperties":false,"properties":{},"type":"object"})") << name;
    }
    // These tools take only optional arguments, so they must carry no "required" key at all.
    for (const char* name : {"list_nearby_vessels", "get_fishing_conditions", "get_zone_conditions",
                             "get_fishing_closures", "app_guide", "list_fishing_spots"}) {
        EXPECT_FALSE(tool_named(list, name).at("input_schema").contains("required")) << name;
    }
    // Each "required" value is compared as an ordered array, so the order of the names matters
    // here too.
    EXPECT_EQ(tool_named(list, "show_chart").at("input_schema").at("required"), json({"title", "kind", "series"}));
    EXPECT_EQ(tool_named(list, "propose_map_view").at("input_schema").at("required"), json({"title", "reason"}));
    EXPECT_EQ(tool_named(list, "update_fishing_spot").at("input_schema").at("required"), json({"id"}));
}

TEST(ToolCatalogue, SchemaDetailsTheToolsRelyOn) {
    const json list = assistant_tool_list();
    const json& chart = tool_named(list, "show_chart").at("input_schema").at("properties");
    // Chart x values may be strings or numbers. Series data may hold null entries, and "data" is
    // the only required key of a series.
    EXPECT_EQ(chart.at("x").at("items").at("type"), json({"string", "number"}));
    EXPECT_EQ(chart.at("series").at("items").dump(),
              R"({"properties":{"data":{"items":{"type":["number","null"]},"type":"array"},"name":{"type":"string"}},)"
              R"("required":["data"],"type":"object"})");
    EXPECT_EQ(chart.at("kind").at("enum"), json({"bar", "line", "area", "scatter", "pie"}));

    const json& map = tool_named(list, "show_map").at("input_schema").at("properties");
    // Line coords must be an array of arrays of numbers.
    EXPECT_EQ(map.at("lines").at("items").at("properties").at("coords").dump(),
              R"({"items":{"items":{"type":"number"},"type":"array"},"type":"array"})");
    // Point items leave out additionalProperties, unlike the closed top-level schema, and they
    // require lat and lon.
    EXPECT_FALSE(map.at("points").at("items").contains("additionalProperties"));
    EXPECT_EQ(map.at("points").at("items").at("required"), json({"lat", "lon"}));

    const json& propose = tool_named(list, "propose_map_view").at("input_schema").at("properties");
    // Ocean and weather layers are capped at 6 and 4 items. Species has no cap, only its seven
    // enum values.
    EXPECT_EQ(propose.at("ocean_layers").at("maxItems"), 6);
    EXPECT_EQ(propose.at("weather_layers").at("maxItems"), 4);
    EXPECT_FALSE(propose.at("species").contains("maxItems"));
    EXPECT_EQ(propose.at("species").at("items").at("enum").size(), 7u);
    EXPECT_EQ(propose.at("weather_layers").at("items").at("enum").size(), 10u);
    EXPECT_EQ(propose.at("preset").at("enum"),
              json({"ws-tuna", "ws-small-pelagic", "ws-squid", "ws-weather", "ws-boundaries"}));
    EXPECT_EQ(propose.at("center").at("additionalProperties"), false);
    EXPECT_EQ(propose.at("center").at("required"), json({"lat", "lon"}));
    // The 80-character title limit lives only in the description text, not as a maxLength.
    EXPECT_FALSE(propose.at("title").contains("maxLength"));
    EXPECT_NE(propose.at("title").at("description").get<std::string>().find("Max 80 characters."), std::string::npos);

    // Both spot tools bound rating to the integers 1 to 5.
    for (const char* name : {"save_fishing_spot", "update_fishing_spot"}) {
        const json& rating = tool_named(list, name).at("input_schema").at("properties").at("rating");
        EXPECT_EQ(rating.at("type"), "integer");
        EXPECT_EQ(rating.at("minimum"), 1);
        EXPECT_EQ(rating.at("maximum"), 5);
    }
    const json& update = tool_named(list, "update_fishing_spot").at("input_schema").at("properties");
    // No property of update_fishing_spot carries a description.
    for (const auto& [key, schema] : update.items()) EXPECT_FALSE(schema.contains("description")) << key;

    // No schema anywhere states a default: the tool bodies apply them.
    EXPECT_EQ(list.dump().find("\"default\""), std::string::npos);
    // The query description is compared as an exact string.
    EXPECT_EQ(tool_named(list, "app_guide").at("input_schema").at("properties").at("query").at("description"),
              R"(2-6 keywords, e.g. "draw save zone" or "chlorophyll unit".)");
}

}  // namespace
}  // namespace sondrel
