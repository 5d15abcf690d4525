// One question to the assistant end to end, in the real window under Xvfb:
// the page's own form sends it, a stand-in AI gateway on loopback answers
// with a chart, a mini map, a saved fishing spot, a move of the main map and
// a map-view proposal, and then a short text. The page draws the chart and
// the mini map in the chat, pins the place on the main map, refreshes its
// spot book from the store, and shows the proposal as a card whose Apply
// moves the map there. The snapshot is kept in the build directory
// (assistant-window.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assistant/assistant_state.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/window_size.hpp"
#include "store/spot_store.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;

const std::string kAssistantSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/assistant-window.png";

std::string tool_call(int index, const std::string& name, const json& arguments) {
    return testing::sse_event(json{{"type", "response.output_item.done"},
                                   {"output_index", index},
                                   {"item",
                                    {{"type", "function_call"},
                                     {"call_id", "call-" + std::to_string(index)},
                                     {"name", name},
                                     {"arguments", arguments.dump()}}}}
                                  .dump());
}

std::string completed() { return testing::sse_event(R"({"type":"response.completed","response":{"model":"m"}})"); }

// The model's first answer: five tool calls; its second: the text.
std::vector<testing::FakeAnswer> gateway_answers() {
    const json chart = {{"kind", "bar"},
                        {"title", "Sóng theo giờ"},
                        {"x", {"06", "09", "12"}},
                        {"unit", "m"},
                        {"series", {{{"name", "Sóng"}, {"data", {1.2, 1.8, 1.4}}}}}};
    const json mini_map = {{"title", "Bãi quanh tàu"},
                           {"points", {{{"lat", 12.2}, {"lon", 109.3}, {"kind", "own"}, {"label", "Tàu"}},
                                       {{"lat", 12.4}, {"lon", 109.5}, {"kind", "spot"}, {"label", "Bãi A"}}}},
                           {"lines", {{{"coords", {{109.3, 12.2}, {109.5, 12.4}}}, {"label", "Hướng đi"}}}}};
    const json spot = {{"name", "Bãi AI"}, {"lat", 12.4}, {"lon", 109.5}};
    const json place = {{"lat", 12.3}, {"lon", 109.4}, {"zoom", 10}, {"label", "Phao số 3"}};
    const json proposal = {{"title", "Mép nước ấm"},
                           {"reason", "Nước ấm gặp thềm lục địa"},
                           {"species", {"ca_ngu_vay_vang"}},
                           {"center", {{"lat", 11.5}, {"lon", 110.2}, {"zoom", 8}}}};
    return {testing::FakeAnswer::events({tool_call(0, "show_chart", chart), tool_call(1, "show_map", mini_map),
                                         tool_call(2, "save_fishing_spot", spot), tool_call(3, "show_on_map", place),
                                         tool_call(4, "propose_map_view", proposal), completed()}),
            testing::FakeAnswer::events(
                {testing::sse_event(R"({"type":"response.output_text.delta","delta":"Xong rồi."})"), completed()})};
}

constexpr const char* kAsk = R"JS(
document.querySelector('#tabs [data-tab="assistant"]').click();
document.getElementById('assistant-question').value = 'Bãi nào tốt hôm nay?';
document.getElementById('assistant-form').requestSubmit();
return true;
)JS";

// What the chat and the main map show: the drawn pixels of the chat's
// canvases, its mini maps and their drawn shapes, the proposal card, the
// pin on the main map and its label, the spot book.
constexpr const char* kView = R"JS(
const messages = document.getElementById('assistant-messages');
let drawn = 0;
for (const canvas of messages.querySelectorAll('.artifact-chart canvas')) {
  if (!canvas.width || !canvas.height) continue;
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) drawn++;
}
const pin = document.querySelector('#map .place-icon');
const mapBox = document.getElementById('map').getBoundingClientRect();
const pinBox = pin ? pin.getBoundingClientRect() : null;
const pinLabel = document.querySelector('#map .leaflet-tooltip');
return {
  done: document.getElementById('assistant-cancel').hidden && messages.textContent.includes('Xong rồi.'),
  text: messages.textContent,
  cards: [...messages.querySelectorAll('.artifact-card')].map((c) => (c.dataset.drawn || '?') + ' ' + c.offsetWidth + 'x' + c.offsetHeight),
  drawn,
  miniMaps: messages.querySelectorAll('.artifact-map .leaflet-container').length,
  miniMapPoints: messages.querySelectorAll('.artifact-map path.artifact-point').length,
  miniMapLines: messages.querySelectorAll('.artifact-map path.artifact-line').length,
  proposals: messages.querySelectorAll('[data-proposal]').length,
  applyButtons: messages.querySelectorAll('[data-proposal] button.primary').length,
  applied: messages.querySelectorAll('[data-proposal] .proposal-done').length,
  pins: document.querySelectorAll('#map .place-icon').length,
  // How far the pin stands from the middle of the main map, in pixels.
  pinOffCentre: pinBox ? Math.hypot(pinBox.x + pinBox.width / 2 - (mapBox.x + mapBox.width / 2),
                                    pinBox.y + pinBox.height / 2 - (mapBox.y + mapBox.height / 2)) : null,
  zooming: document.querySelector('#map.leaflet-zoom-anim, #map .leaflet-zoom-anim') !== null,
  pinLabel: pinLabel ? pinLabel.textContent : null,
  spots: document.getElementById('spot-list').textContent,
  message: document.getElementById('assistant-message').textContent,
};
)JS";

constexpr const char* kApply = R"JS(
document.querySelector('#assistant-messages [data-proposal] button.primary').click();
return true;
)JS";

class AssistantWindowTest : public testing::SignedInWindowTest {};

TEST_F(AssistantWindowTest, AnAnswerWithToolsDrawsItsCardsMovesTheMapAndRefreshesTheSpots) {
    backend.answer_in_turn("POST", "/api/v1/ai/responses", gateway_answers());

    json answered = json::object();
    json applied = json::object();
    json last_view;  // what the page showed when it was last looked at
    std::vector<FishingSpot> spots;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        testing::give_up_after(app, 60'000, failure, "the page did not show the answer in time");
        auto main = app.window("main");
        const auto finish = [&, main] {
            if (auto state = app.state<AssistantState>()) {
                if (auto listed = list_spots(state->spots)) spots = *listed;
            }
            testing::save_snapshot_and_finish(app, main, kAssistantSnapshot, snapshot);
        };
        const auto apply = [&, main, finish] {
            main->evaluate_script(kApply, [&, main, finish](Result<json>) {
                poll_page(
                    main, kView,
                    [&](const json& view) {
                        last_view = view;
                        // The map glides there: wait until it has arrived.
                        return view.value("applied", 0) == 1 && view.value("pinLabel", json()) == "Mép nước ấm" &&
                               !view.value("zooming", true) && view.value("pinOffCentre", 1e9) < 30.0;
                    },
                    [&, finish](json view) {
                        applied = view;
                        finish();
                    });
            });
        };
        poll_page(
            main, testing::kPageLoaded,
            [](const json& ready) { return ready == true; },
            [&, main, apply](json) {
                main->evaluate_script(kAsk, [&, main, apply](Result<json>) {
                    poll_page(
                        main, kView,
                        [&](const json& view) {
                            last_view = view;
                            return view.value("done", false) && view.value("drawn", 0) > 0 &&
                                   view.value("miniMapLines", 0) > 0 &&
                                   view.value("spots", "").find("Bãi AI") != std::string::npos;
                        },
                        [&, apply](json view) {
                            answered = view;
                            apply();
                        });
                });
            });
        return {};
    });

    const Result<int> run = testing::run_app_as_configured(std::move(builder));
    ASSERT_TRUE(run) << run.error();
    const int code = *run;

    EXPECT_EQ(code, 0) << failure << "\nlast seen: " << last_view.dump();
    EXPECT_GT(answered.value("drawn", 0), 0) << "the chart is drawn";
    EXPECT_EQ(answered.value("miniMaps", 0), 1);
    EXPECT_EQ(answered.value("miniMapPoints", 0), 2);
    EXPECT_EQ(answered.value("miniMapLines", 0), 1);
    EXPECT_EQ(answered.value("proposals", 0), 1);
    EXPECT_EQ(answered.value("applyButtons", 0), 1);
    EXPECT_EQ(answered.value("pins", 0), 1);
    EXPECT_EQ(answered.value("pinLabel", json()), "Phao số 3") << answered.dump();
    EXPECT_NE(answered.value("text", "").find("Nước ấm gặp thềm lục địa"), std::string::npos) << answered.dump();
    EXPECT_EQ(applied.value("applyButtons", -1), 0) << "an applied card offers no second apply";
    EXPECT_LT(applied.value("pinOffCentre", 1e9), 30.0) << "the map is centred on the proposed place: " << applied.dump();
    ASSERT_EQ(spots.size(), 1U);
    EXPECT_EQ(spots[0].name, "Bãi AI");
    EXPECT_EQ(spots[0].source, "ai");

    // The model was sent every tool's result with its second request.
    const auto requests = backend.requests_to("/api/v1/ai/responses");
    ASSERT_EQ(requests.size(), 2U);
    const json input = json::parse(requests[1].body).at("input");
    int outputs = 0;
    for (const json& item : input) outputs += item.value("type", "") == "function_call_output" ? 1 : 0;
    EXPECT_EQ(outputs, 5) << input.dump();

    EXPECT_TRUE(snapshot) << snapshot.error();
}

}  // namespace
}  // namespace sondrel
