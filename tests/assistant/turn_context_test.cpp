// The context message a turn opens with, with a fixed clock, and the lines
// of the map workspace.
#include "assistant/context/context_message.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "assistant/context/workspace_text.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using namespace std::chrono;

// 2025-06-01 08:30:59 UTC.
const UtcTime kNow = UtcTime(seconds(1748766659));

// The clock is fixed at kNow, there is no own vessel (which is not an error), and the spot count
// is zero. The map is held by pointer, so it must outlive the facts.
ContextFacts facts(const MapContext& map, UiLanguage language = UiLanguage::vietnamese) {
    ContextFacts f;
    f.now = kNow;
    f.language = language;
    f.map = &map;
    f.own_vessel = std::optional<AisTarget>{};
    f.spot_count = std::size_t{0};
    return f;
}

// Splits on '\n' and keeps empty pieces. "a\nb" finds '\n' at 1 and pushes "a"; the next search
// returns npos, so it pushes "b" and returns. A text with no newline gives one element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// kNow is 08:30:59, yet the header shows 08:30: seconds are left out.
TEST(ContextMessage, AnEmptyMapGivesTheFourFixedLines) {
    const MapContext map;
    EXPECT_EQ(context_message(facts(map)),
              "Current context (UTC 2025-06-01 08:30; Vietnam and Thailand are UTC+7).\n"
              "Interface language: Vietnamese (vi). Reply in this language.\n"
              "No own-vessel AIS position on this computer yet.\n"
              "The fishing-ground book has 0 entries.");
}

// The own-vessel line prints lat 10.123456 as 10.12346 and lon 106.5 as 106.50000, five decimals
// each.
TEST(ContextMessage, StoreLinesFollowTheStores) {
    const MapContext map;
    ContextFacts f = facts(map, UiLanguage::traditional_chinese);
    AisTarget own;
    own.mmsi = 574123456;
    own.lat = 10.123456;
    own.lon = 106.5;
    own.position_at = "2025-06-01T08:00:00Z";
    f.own_vessel = std::optional<AisTarget>{own};
    f.spot_count = std::size_t{1};
    EXPECT_EQ(lines_of(context_message(f)),
              (std::vector<std::string>{
                  "Current context (UTC 2025-06-01 08:30; Vietnam and Thailand are UTC+7).",
                  "Interface language: Traditional Chinese (zh-TW). Reply in this language.",
                  "Latest own-vessel AIS position: MMSI 574123456, lat 10.12346, lon 106.50000, at 2025-06-01T08:00:00Z.",
                  "The fishing-ground book has 1 entries."}));
    // Both fields also accept an Error, and each failing store drops its own line: four lines
    // minus two leaves two.
    f.own_vessel = Error{"AIS database lock poisoned"};
    f.spot_count = Error{"disk I/O error"};
    EXPECT_EQ(lines_of(context_message(f)).size(), 2u) << "a failing store drops its line";
}

// Centre, bounds, picked point and date each add a line, so 4 + 4 = 8. Positions also print as
// degrees and minutes: 10.8 is 10°48.00'N, because 0.8 × 60 = 48, and lon -0.5 is 0°30.00'W.
// Bounds get three decimals, so 12.3456 shows as 12.346. The zoom, not set here, shows as 0.0.
TEST(ContextMessage, MapViewLinesPutTheLatitudeFirst) {
    MapContext map;
    map.center = LonLat{106.7, 10.8};
    map.bounds = BoundingBox{102.25, 6.0, 110.0, 12.3456};
    map.picked = LonLat{-0.5, -10.25};
    map.date = "2025-06-02";
    const std::vector<std::string> lines = lines_of(context_message(facts(map)));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "Map centre in view: lat 10.80000, lon 106.70000 (10°48.00'N 106°42.00'E), zoom 0.0.");
    EXPECT_EQ(lines[3], "Map bounds: west 102.250, south 6.000, east 110.000, north 12.346.");
    EXPECT_EQ(lines[4], "Point the user picked on the map: lat -10.25000, lon -0.50000 (10°15.00'S 0°30.00'W).");
    EXPECT_EQ(lines[5], "Date selected on the map timeline: 2025-06-02.");
}

// Sets LC_NUMERIC to a locale with a decimal comma: the one the build
// compiles into its own tree, else one the machine has. LOCPATH points at
// the build's folder for that one call only: glibc's newlocale, which
// libraries call, leaks its copy of LOCPATH, so it is never set for the
// whole program.
bool use_decimal_comma_locale() {
    // The caller's LOCPATH is copied here so it can be restored after the one setlocale call.
    const char* outer = std::getenv("LOCPATH");
    const std::optional<std::string> saved = outer != nullptr ? std::optional<std::string>(outer) : std::nullopt;
    ::setenv("LOCPATH", SONDREL_TEST_LOCALES, 1);
    // This first attempt looks in the build's locale folder through SONDREL_TEST_LOCALES.
    const bool built = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (saved) {
        ::setenv("LOCPATH", saved->c_str(), 1);
    } else {
        ::unsetenv("LOCPATH");
    }
    // Otherwise the machine's own de_DE, then vi_VN, is tried with the outer LOCPATH back in
    // place.
    return built || std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
           std::setlocale(LC_NUMERIC, "vi_VN.UTF-8") != nullptr;
}

TEST(ContextMessage, NumbersIgnoreTheProcessLocale) {
    // GTK sets the locale from the environment; a decimal comma must never
    // reach the model.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale changes.
    const std::string saved = before != nullptr ? before : "C";
    if (!use_decimal_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma here";
    // The decimal point is read while the comma locale is still active.
    const std::string decimal_point = std::localeconv()->decimal_point;
    MapContext map;
    map.center = LonLat{106.7, 10.8};
    map.zoom = 9.25;
    const std::string text = context_message(facts(map));
    // The locale is restored before any assertion, so a failing ASSERT cannot leave later tests
    // running under the comma locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(decimal_point, ",") << "the locale the test runs under";
    EXPECT_NE(text.find("lat 10.80000, lon 106.70000"), std::string::npos) << text;
    // The search needs only the dot; a decimal comma would give "zoom 9,2" and fail it.
    EXPECT_NE(text.find("zoom 9.2"), std::string::npos) << text;
}

// Quotes inside the zone name are printed as they are, without escapes. For this square ring the
// centre shows four decimals: 10.0500, 106.0500.
TEST(ContextMessage, AnAttachedZone) {
    MapContext map;
    ZoneContext zone;
    zone.id = "z-1";
    zone.name = "Bãi \"Cá\"";
    zone.ring = {{106.0, 10.0}, {106.1, 10.0}, {106.1, 10.1}, {106.0, 10.1}};
    map.zone = zone;
    std::vector<std::string> lines = lines_of(context_message(facts(map)));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[2].starts_with("Zone attached to this chat: saved zone \"Bãi \"Cá\"\" (zone_id z-1), about ")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(
        "4 vertices. \"This zone\" refers to it; get_zone_conditions without zone_id reads it."))
        << lines[2];
    EXPECT_NE(lines[2].find("centre lat 10.0500, lon 106.0500 ("), std::string::npos) << lines[2];

    // A drawn zone changes the wording to "the user is drawing on the map (not saved)".
    map.zone->drawn = true;
    lines = lines_of(context_message(facts(map)));
    EXPECT_NE(lines[2].find("zone \"Bãi \"Cá\"\" the user is drawing on the map (not saved), about"), std::string::npos);

    // A ring of two points is refused, so the count falls back to the four fixed lines.
    map.zone->ring.resize(2);
    EXPECT_EQ(lines_of(context_message(facts(map))).size(), 4u) << "a refused zone leaves its line out";
}

WorkspaceContext workspace() { return WorkspaceContext{}; }

// An empty workspace gives a heading, then ocean, species and weather lines, each with "none"; a
// missing depth reads as surface.
TEST(WorkspaceLines, AnEmptyWorkspace) {
    EXPECT_EQ(workspace_lines(workspace()),
              (std::vector<std::string>{"Map workspace on screen:", "- Ocean layers, top first: none; depth surface.",
                                        "- Fish species layers: none.", "- Weather layers: none."}));
}

// From the cases: a depth within 1.5 of zero, a missing depth or an infinite one reads "surface".
// Otherwise the sign is dropped and the value rounded, so -1.6 gives 2 m and -30.4 gives 30 m.
TEST(WorkspaceLines, Depths) {
    struct Case {
        std::optional<double> depth;
        const char* text;
    };
    const Case cases[] = {{std::nullopt, "surface"}, {-1.5, "surface"}, {1.5, "surface"}, {-1.6, "2 m"},
                          {-30.4, "30 m"},          {250.0, "250 m"},   {std::numeric_limits<double>::infinity(), "surface"}};
    for (const Case& c : cases) {
        WorkspaceContext w = workspace();
        w.depth = c.depth;
        EXPECT_EQ(workspace_lines(w)[1], std::string("- Ocean layers, top first: none; depth ") + c.text + ".");
    }
}

// Only the first 40 of the 45 layers are looked at. Of those, Sst-0 to Sst-2 are not slugs and are
// dropped, which leaves 37 layers. Each is followed by ';' before the depth part, so there are 37
// semicolons: l39 appears and l40 does not.
TEST(WorkspaceLines, OnlyTheFirstFortyLayersAreLookedAt) {
    WorkspaceContext w = workspace();
    for (int i = 0; i < 45; ++i) {
        w.ocean.push_back(WorkspaceLayer{i < 3 ? "Sst-" + std::to_string(i) : "l" + std::to_string(i), "", {}, {}, {}});
    }
    const std::string line = workspace_lines(w)[1];
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 37) << line;  // 37 layers and the depth
    EXPECT_EQ(line.find("l40"), std::string::npos);
    EXPECT_NE(line.find("l39"), std::string::npos);
}

TEST(WorkspaceLines, LayerAndNameTexts) {
    WorkspaceContext w = workspace();
    // The id is trimmed and the runs of spaces in the name are collapsed. The extra fields are
    // joined with ", ", and the empty string is left out.
    w.ocean.push_back(WorkspaceLayer{" sst ", "Sea   temperature\n", std::string("°C"), std::string(""), std::string("10 m")});
    w.ocean.push_back(WorkspaceLayer{"chl", "", {}, {}, {}});
    // "Bad Id" is not a slug and is dropped. A name equal to its id is not repeated, so the result
    // is "ca_thu", not "ca_thu (ca_thu)".
    w.species = {NamedId{"ca_thu", "ca_thu"}, NamedId{"Bad Id", "x"}, NamedId{"muc", "Mực"}};
    w.closures = false;
    w.preset = NamedId{"ws-tuna", "Câu cá ngừ"};
    const std::vector<std::string> lines = workspace_lines(w);
    EXPECT_EQ(lines[1], "- Ocean layers, top first: sst (Sea temperature, °C, 10 m); chl; depth surface.");
    EXPECT_EQ(lines[2], "- Fish species layers: ca_thu, muc (Mực).");
    // The closures line follows the weather line at index 3; false prints "off".
    EXPECT_EQ(lines[4], "- Fishing closures overlay: off.");
    EXPECT_EQ(lines[5], "- Workspace preset last picked: ws-tuna (Câu cá ngừ).");

    w.preset = NamedId{"WS", "x"};
    EXPECT_EQ(workspace_lines(w).size(), 5u) << "a preset whose id is not a slug is left out";
}

// A box with west after east is skipped. Numbers print with at most four decimals and no trailing
// zeros: 102.123456 becomes 102.1235 and 110.00004 becomes 110. With no name set, the id names the
// region.
TEST(WorkspaceLines, TheAccountSeaRegion) {
    WorkspaceContext w = workspace();
    w.area = AccountArea{std::string("vn-south"), std::nullopt, std::string(" vn "),
                         {{100, 5, 110, 12}, {110, 5, 100, 12}, {102.123456, 6, 110.00004, 11.5}}};
    EXPECT_EQ(workspace_lines(w).back(),
              "- Account sea region: vn-south [100,5,110,12], [102.1235,6,110,11.5]; data outside it is not available "
              "(no layers, values or places there).");
    // Once a name is set, it replaces the id, trimmed and with inner spaces collapsed, and
    // "(country VN)" is appended.
    w.area->country = "VN";
    w.area->name = "  Biển   Đông ";
    EXPECT_EQ(workspace_lines(w).back(),
              "- Account sea region: Biển Đông [100,5,110,12], [102.1235,6,110,11.5] (country VN); data outside it is "
              "not available (no layers, values or places there).");
    // Once no box is valid, the whole region line is dropped.
    w.area->boxes = {{110, 5, 100, 12}};
    EXPECT_EQ(workspace_lines(w).size(), 4u) << "no valid box: no line";
}

// With only the species lock set, the last line names just "fish species layers".
TEST(WorkspaceLines, ProposalOptionsAndLocks) {
    WorkspaceContext w = workspace();
    w.options = ProposeOptions{{}, {}, true, false};
    EXPECT_EQ(workspace_lines(w).back(),
              "Locked by the user's plan (never switched on; propose only when the user asks for them): fish species "
              "layers.");
    // "BAD" is not a slug and is left out of the locked list. The ocean id list comes just before
    // the locks line.
    w.options = ProposeOptions{{NamedId{"sst", "SST"}}, {"chl", "BAD"}, false, true};
    const std::vector<std::string> lines = workspace_lines(w);
    EXPECT_EQ(lines[lines.size() - 2], "propose_map_view ocean_layers ids: sst (SST).");
    EXPECT_EQ(lines.back(),
              "Locked by the user's plan (never switched on; propose only when the user asks for them): chl, weather "
              "layers.");
}

TEST(WorkspaceText, HelpersOnTheirOwn) {
    // bbox_text keeps at most four decimals and trims trailing zeros. 0.00005 and -0.00005 come
    // out as 0.0001 and -0.0001.
    EXPECT_EQ(bbox_text({102.5, 6.0, 110.12344, 11.5}), "[102.5,6,110.1234,11.5]");
    EXPECT_EQ(bbox_text({0.00005, -0.00005, 1, 2}), "[0.0001,-0.0001,1,2]");
    EXPECT_EQ(named_id_list_text({}), "none");
    // The name is cut to 60 characters.
    EXPECT_EQ(named_id_text("a", std::string(80, 'n')), "a (" + std::string(60, 'n') + ")");
    // coordinate_pair uses the first two numbers and ignores any extra, but refuses a string among
    // them. coordinate_pairs keeps only the entries that read as pairs.
    EXPECT_EQ(coordinate_pair(json::parse("[106.5, 10, 3]")), (LonLat{106.5, 10}));
    EXPECT_FALSE(coordinate_pair(json::parse(R"([106.5, "10"])")));
    EXPECT_EQ(coordinate_pairs(json::parse(R"([[1,2],"x",[3],[4,5]])")), (std::vector<LonLat>{{1, 2}, {4, 5}}));
}

}  // namespace
}  // namespace sondrel
