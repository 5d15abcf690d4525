// The map-view proposal with today fixed at 2025-06-10: what is chosen,
// what is dropped and how it is reported, the order of the checks, and the
// two variants of the card.
#include "assistant/tools/map_view_proposal.hpp"

#include <string>

#include <gtest/gtest.h>

namespace sondrel {
namespace {

using namespace std::chrono;
using nlohmann::json;

// Every date check measures from this fixed day, so the accepted window used below runs from
// 2025-06-07 to 2025-06-17 inclusive.
constexpr year_month_day kToday = 2025y / June / 10;

// Starts from a valid title and reason and copies each key of extra over them, so a test names
// only the fields it exercises; a title or reason in extra replaces the default.
json base(json extra) {
    json args = {{"title", "Cá ngừ tuần này"}, {"reason", "Nước ấm lên ở phía đông"}};
    for (auto& [key, value] : extra.items()) args[key] = value;
    return args;
}

// Passes kToday instead of the clock so the date cases give the same result on any day; by default
// there is no workspace and the language is English.
Result<ProposalToolOutput> propose(const json& args, const WorkspaceContext* workspace = nullptr,
                                   UiLanguage language = UiLanguage::english) {
    return propose_map_view_tool(args, workspace, language, kToday);
}

// Reads the report from a successful call only, since it dereferences made; a result without a
// "dropped" key yields an empty array, so a clean run compares equal to json::array().
json dropped_of(const Result<ProposalToolOutput>& made) {
    return made->result.contains("dropped") ? made->result["dropped"] : json::array();
}

// The title check comes before the reason check, and both come before the content, since a valid
// preset is present in every call and still the text error wins. A whitespace-only title counts as
// missing.
TEST(ProposeMapView, TitleAndReasonComeFirst) {
    const json everything_else = {{"preset", "ws-tuna"}, {"species", {"ca_thu"}}};
    auto no_title = propose(json{{"reason", "r"}, {"preset", "ws-tuna"}});
    ASSERT_FALSE(no_title.ok());
    EXPECT_EQ(no_title.error(), "title is required");
    auto blank_title = propose(json{{"title", "  "}, {"reason", "r"}, {"preset", "ws-tuna"}});
    ASSERT_FALSE(blank_title.ok());
    EXPECT_EQ(blank_title.error(), "title is required");
    // A reason that is a number, not a text, counts as missing.
    auto no_reason = propose(json{{"title", "t"}, {"reason", 5}, {"preset", "ws-tuna"}});
    ASSERT_FALSE(no_reason.ok());
    EXPECT_EQ(no_reason.error(), "reason is required");
    (void)everything_else;
}

// Here every part is valid, so nothing is dropped. Only the summary follows the Vietnamese
// setting, while the card and the model's note are language-neutral.
TEST(ProposeMapView, ACardOfEveryPart) {
    auto made = propose(base({{"preset", " ws-squid "},
                              {"ocean_layers", {"sst", "chl"}},
                              {"species", {"muc_noi", "ca_thu"}},
                              {"weather_layers", {"wind-speeds"}},
                              {"date", "2025-06-12"},
                              {"center", {{"lat", 10.123456}, {"lon", 106.5}, {"zoom", 7.25}}}}),
                        nullptr, UiLanguage::vietnamese);
    ASSERT_TRUE(made.ok()) << made.error();
    // The id is generated, so only its leading "p" is checked; the rest is read back and reused in
    // the expected card, result and variants.
    const std::string id = made->card["id"];
    EXPECT_EQ(id.substr(0, 1), "p");
    // The expected card shows the conversions. The preset is trimmed, lat is rounded to five
    // decimals (10.123456 to 10.12346), zoom to one (7.25 to 7.3), "muc_noi" becomes "muc", and
    // the list keys switch to camelCase.
    EXPECT_EQ(made->card, (json{{"center", {{"lat", 10.12346}, {"lon", 106.5}, {"zoom", 7.3}}},
                                {"date", "2025-06-12"},
                                {"id", id},
                                {"oceanLayers", {"sst", "chl"}},
                                {"preset", "ws-squid"},
                                {"reason", "Nước ấm lên ở phía đông"},
                                {"species", {"muc", "ca_thu"}},
                                {"title", "Cá ngừ tuần này"},
                                {"weatherLayers", {"wind-speeds"}}}));
    // With nothing dropped the result has exactly these four keys, and proposal_id ties the
    // model's answer to the card the user sees.
    EXPECT_EQ(made->result,
              (json{{"applied", false},
                    {"note",
                     "The user sees this proposal as a card with an Apply button and decides. Nothing changed on the "
                     "map. Do not say it was applied; do not propose again in this answer."},
                    {"proposal_id", id},
                    {"shown_as_card", true}}));
    EXPECT_EQ(made->summary, "Đề xuất: Cá ngừ tuần này");

    // Both variants carry the same card id and differ by their type tag, "proposal" for the stored
    // one and "propose" for the one sent.
    const auto [stored, sent] = proposal_variants(made->card);
    EXPECT_EQ(stored["type"], "proposal");
    EXPECT_EQ(sent["type"], "propose");
    EXPECT_EQ(stored["id"], id);
    EXPECT_EQ(sent["id"], id);
}

// A rejected preset leaves nothing to show, so the call fails rather than sending an empty card.
// The error names the dropped ids in parentheses, and with nothing given at all the parenthesis is
// left out.
TEST(ProposeMapView, AnUnknownPresetAloneIsNothingToPropose) {
    auto made = propose(base({{"preset", "ws-shrimp"}}));
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(),
              "nothing to propose (dropped: ws-shrimp): give a preset, ocean_layers, species, weather_layers, date or "
              "center with ids from the workspace context or the schema");
    auto bare = propose(base(json::object()));
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error(),
              "nothing to propose: give a preset, ocean_layers, species, weather_layers, date or center with ids from "
              "the workspace context or the schema");
}

// Six ids survive. The second "sst" disappears without a report, while a6, "Sst" and the
// 49-character id are reported in argument order, the long one cut to 48 characters. Empty or
// blank texts, the number and the null are skipped without any report.
TEST(ProposeMapView, OceanLayersAreCheckedCutAndDeduplicated) {
    const std::string long_id(49, 'a');
    auto made = propose(base({{"ocean_layers",
                               {"sst", "sst", "a1", "a2", "a3", "a4", "a5", "a6", "Sst", long_id, "", "  ", 5, nullptr}}}));
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->card["oceanLayers"], (json{"sst", "a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(dropped_of(made), (json{"a6", "Sst", std::string(48, 'a')}));
}

// With options present, an ocean id passes if it is in either option list or is one of the
// workspace's own ocean layers; "currents" is in none and is reported.
TEST(ProposeMapView, OceanLayersFollowTheWorkspaceOptions) {
    WorkspaceContext workspace;
    workspace.ocean.push_back(WorkspaceLayer{"salinity", "Độ mặn", {}, {}, {}});
    workspace.options = ProposeOptions{{NamedId{"sst", "Nhiệt độ"}}, {"chl"}, false, false};
    auto made = propose(base({{"ocean_layers", {"sst", "chl", "salinity", "currents"}}}), &workspace);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->card["oceanLayers"], (json{"sst", "chl", "salinity"}));
    EXPECT_EQ(dropped_of(made), (json{"currents"}));

    // Options with both lists empty allow every id; so does no workspace.
    workspace.options = ProposeOptions{};
    auto open = propose(base({{"ocean_layers", {"currents"}}}), &workspace);
    ASSERT_TRUE(open.ok()) << open.error();
    EXPECT_EQ(open->card["oceanLayers"], (json{"currents"}));
}

// Both "muc_noi" and "muc_day" map to "muc", which then collapses with the literal "muc", so ten
// names give seven entries. Only "tuna", which is absent from the table, is reported.
TEST(ProposeMapView, SpeciesMapToTheLayerTable) {
    auto made = propose(base({{"species", {"muc_noi", "muc_day", "tuna", "ca_thu", "ca_noi_nho", "ca_ngu_dai_duong",
                                           "ca_ngu_vay_vang", "ca_chich", "ca_bac_ma", "muc"}}}));
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->card["species"], (json{"muc", "ca_thu", "ca_noi_nho", "ca_ngu_dai_duong", "ca_ngu_vay_vang",
                                           "ca_chich", "ca_bac_ma"}));
    EXPECT_EQ(dropped_of(made), (json{"tuna"}));
}

// An id passes if the built-in table has it or the workspace lists it with a non-blank name.
// "blank-name" fails on its whitespace name and "wind-gusts" is in neither, so both are reported,
// while the repeated "radar" vanishes silently.
TEST(ProposeMapView, WeatherFromTheTableOrOnScreen) {
    WorkspaceContext workspace;
    workspace.weather = {NamedId{"sea-fog", "Sương mù"}, NamedId{"blank-name", "  "}, NamedId{"Bad Id", "x"}};
    auto made = propose(base({{"weather_layers", {"sea-fog", "blank-name", "radar", "radar", "precip", "wave-heights",
                                                  "wind-gusts"}}}),
                        &workspace);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->card["weatherLayers"], (json{"sea-fog", "radar", "precip", "wave-heights"}));
    EXPECT_EQ(dropped_of(made), (json{"blank-name", "wind-gusts"}));
}

// A preset is added so the call succeeds even when the date is dropped. A dropped date leaves the
// card's date null and is reported as "date " followed by the given text. Surrounding spaces are
// trimmed before the check, and an impossible day such as February 30 is refused like a bad
// format.
TEST(ProposeMapView, DateFromThreeDaysBeforeToSevenAfter) {
    struct Case {
        json date;
        const char* chosen;  // nullptr: dropped
    };
    const Case cases[] = {
        {"2025-06-07", "2025-06-07"}, {"2025-06-17", "2025-06-17"}, {"2025-06-10", "2025-06-10"},
        {" 2025-06-11 ", "2025-06-11"}, {"2025-06-06", nullptr},     {"2025-06-18", nullptr},
        {"10/06/2025", nullptr},      {"2025-02-30", nullptr},
    };
    for (const Case& c : cases) {
        auto made = propose(base({{"date", c.date}, {"preset", "ws-tuna"}}));
        ASSERT_TRUE(made.ok()) << made.error();
        if (c.chosen != nullptr) {
            EXPECT_EQ(made->card["date"], c.chosen) << c.date.dump();
            EXPECT_FALSE(made->result.contains("dropped")) << c.date.dump();
        } else {
            EXPECT_TRUE(made->card["date"].is_null()) << c.date.dump();
            EXPECT_EQ(dropped_of(made), (json{"date " + c.date.get<std::string>()})) << c.date.dump();
        }
    }
    // A date that is not a text is no date at all, and not reported.
    auto number = propose(base({{"date", 20250610}, {"preset", "ws-tuna"}}));
    ASSERT_TRUE(number.ok());
    EXPECT_FALSE(number->result.contains("dropped"));
}

// A valid center gets zoom 8 when none is given, and zoom is clamped to the range 3 to 14. A
// center object with an out-of-range or non-numeric field, or a missing lon, is reported as
// "center", while a center that is not an object at all is ignored without a report. In both cases
// the card's center stays null.
TEST(ProposeMapView, CenterIsCheckedClampedAndRounded) {
    struct Case {
        json center;
        json card;        // the card's center
        bool dropped;
    };
    const Case cases[] = {
        {{{"lat", 10}, {"lon", 106}}, {{"lat", 10.0}, {"lon", 106.0}, {"zoom", 8.0}}, false},
        {{{"lat", 10}, {"lon", 106}, {"zoom", 20}}, {{"lat", 10.0}, {"lon", 106.0}, {"zoom", 14.0}}, false},
        {{{"lat", 10}, {"lon", 106}, {"zoom", 1}}, {{"lat", 10.0}, {"lon", 106.0}, {"zoom", 3.0}}, false},
        {{{"lat", -10.123455}, {"lon", 106}, {"zoom", 7.25}}, {{"lat", -10.12346}, {"lon", 106.0}, {"zoom", 7.3}}, false},
        {{{"lat", 95}, {"lon", 106}}, nullptr, true},
        {{{"lat", 10}, {"lon", "106"}}, nullptr, true},
        {{{"lat", 10}}, nullptr, true},
        {"10,106", nullptr, false},
        {json::array({10, 106}), nullptr, false},
    };
    for (const Case& c : cases) {
        auto made = propose(base({{"center", c.center}, {"preset", "ws-tuna"}}));
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made->card["center"], c.card) << c.center.dump();
        EXPECT_EQ(dropped_of(made), c.dropped ? json{"center"} : json::array()) << c.center.dump();
    }
}

// Every part is rejected here, so the call fails. The dropped list follows the order of the checks
// (preset, ocean layers, species, weather, date, center), not the order of the keys, and
// 2025-07-01 falls past the seventh day.
TEST(ProposeMapView, DroppedItemsKeepTheirOrder) {
    auto made = propose(base({{"preset", "ws-x"},
                              {"ocean_layers", {"BAD"}},
                              {"species", {"tuna"}},
                              {"weather_layers", {"snow"}},
                              {"date", "2025-07-01"},
                              {"center", {{"lat", 91}, {"lon", 0}}}}));
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(),
              "nothing to propose (dropped: ws-x, BAD, tuna, snow, date 2025-07-01, center): give a preset, "
              "ocean_layers, species, weather_layers, date or center with ids from the workspace context or the "
              "schema");
}

}  // namespace
}  // namespace sondrel
