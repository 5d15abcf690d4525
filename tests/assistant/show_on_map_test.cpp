// show_on_map: the checks before anything is sent, the fly_to action sent
// before the sea-region check whatever it says, and the region's boxes.
#include "assistant/tools/show_on_map_tool.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sondrel {
namespace {

using nlohmann::json;

// Builds a map context whose workspace holds an account area made only of the given boxes, leaving
// every other field at its default.
MapContext with_area(std::vector<BoundingBox> boxes) {
    MapContext map;
    map.workspace = WorkspaceContext{};
    map.workspace->area = AccountArea{};
    map.workspace->area->boxes = std::move(boxes);
    return map;
}

// Collects each action the tool sends. The sender captures this, so a Sent must outlive the call
// it is passed to, which is why each case makes its own Sent on the stack.
struct Sent {
    std::vector<json> actions;
    SendMapAction sender() {
        return [this](const json& action) { actions.push_back(action); };
    }
};

// Every refusal happens before the sender is called. A text lat counts as missing, lat is checked
// before lon, and the out-of-range message follows the interface language.
TEST(ShowOnMap, RefusesBeforeSendingAnything) {
    struct Case {
        json args;
        UiLanguage language;
        const char* error;
    };
    const Case cases[] = {
        {{{"lon", 106}}, UiLanguage::english, "missing lat"},
        {{{"lat", "10"}, {"lon", 106}}, UiLanguage::english, "missing lat"},
        {{{"lat", 10}}, UiLanguage::english, "missing lon"},
        {{{"lat", 10.5}, {"lon", 200}}, UiLanguage::english, "Invalid coordinates"},
        {{{"lat", -91}, {"lon", 0}}, UiLanguage::vietnamese, "Tọa độ không hợp lệ"},
        {{{"lat", 0}, {"lon", 181}}, UiLanguage::thai, "พิกัดไม่ถูกต้อง"},
    };
    for (const Case& c : cases) {
        Sent sent;
        auto result = show_on_map_tool(c.args, c.language, MapContext{}, sent.sender());
        ASSERT_FALSE(result.ok()) << c.args.dump();
        EXPECT_EQ(result.error(), c.error) << c.args.dump();
        EXPECT_TRUE(sent.actions.empty());
    }
}

// Zoom defaults to 9 when it is absent or not a number ("12"), and it is clamped to 2 to 16, while
// a fractional value passes. The label is cut to 60 characters with its leading spaces kept, so 2
// spaces and 80 x's become 2 spaces and 58 x's. The summary writes 10.5 and 106.25 as 10°30.00'
// and 106°15.00'.
TEST(ShowOnMap, SendsFlyToWithZoomAndUntrimmedLabel) {
    struct Case {
        json zoom;
        double used;
    };
    const Case cases[] = {{json(), 9}, {1, 2}, {20, 16}, {"12", 9}, {11.5, 11.5}};
    for (const Case& c : cases) {
        Sent sent;
        json args = {{"lat", 10.5}, {"lon", 106.25}, {"label", "  " + std::string(80, 'x')}};
        if (!c.zoom.is_null()) args["zoom"] = c.zoom;
        auto result = show_on_map_tool(args, UiLanguage::english, MapContext{}, sent.sender());
        ASSERT_TRUE(result.ok()) << result.error();
        ASSERT_EQ(sent.actions.size(), 1u);
        EXPECT_EQ(sent.actions[0], (json{{"label", "  " + std::string(58, 'x')},
                                         {"lat", 10.5},
                                         {"lon", 106.25},
                                         {"type", "fly_to"},
                                         {"zoom", c.used}}))
            << c.zoom.dump();
        EXPECT_EQ(result->result, (json{{"shown", true}}));
        EXPECT_EQ(result->summary, "Map moved to 10°30.00'N 106°15.00'E");
    }
}

// Boxes are read as lon 100 to 110 and lat 5 to 12, with edges inclusive. A box whose minimum
// exceeds its maximum is ignored, and with no usable box every point counts as inside, as does a
// context without a workspace. Any one valid box that holds the point is enough.
TEST(ShowOnMap, SeaRegionBoxesDecideInsideOrOutside) {
    struct Case {
        std::vector<BoundingBox> boxes;
        double lat, lon;
        bool inside;
    };
    const Case cases[] = {
        {{{100, 5, 110, 12}}, 12, 110, true},           // on the edge
        {{{100, 5, 110, 12}}, 12.01, 106, false},
        {{{110, 5, 100, 12}}, 50, 50, true},            // the only box is invalid
        {{}, 50, 50, true},
        {{{110, 5, 100, 12}, {100, 5, 110, 12}}, 50, 50, false},
        {{{100, 5, 110, 12}, {120, 0, 125, 5}}, 2, 121, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sea_region_contains(with_area(c.boxes), c.lat, c.lon), c.inside) << c.lat << "," << c.lon;
    }
    EXPECT_TRUE(sea_region_contains(MapContext{}, 50, 50));
}

// The fly_to is sent even though the point is outside, yet the result reports shown as false and
// tells the model why. The summary follows the Vietnamese setting.
TEST(ShowOnMap, OutsideTheRegionTheActionIsStillSent) {
    Sent sent;
    auto result = show_on_map_tool(json{{"lat", 20}, {"lon", 106}}, UiLanguage::vietnamese,
                                   with_area({{100, 5, 110, 12}}), sent.sender());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(sent.actions.size(), 1u);
    EXPECT_EQ(result->result["shown"], false);
    EXPECT_EQ(result->result["outside_account_area"], true);
    EXPECT_EQ(result->result["note"],
              "This point is outside the account's sea region, where there is no data: the map stopped at the "
              "nearest edge of the region, without a pin. Do not say the map shows the point; tell the user it is "
              "outside their sea region.");
    EXPECT_EQ(result->summary,
              "20°00.00'N 106°00.00'E nằm ngoài vùng biển của tài khoản; bản đồ dừng ở mép vùng biển");
}

}  // namespace
}  // namespace sondrel
