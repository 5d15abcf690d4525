// One question to the assistant end to end, in the real window under Xvfb:
// the page's own form sends it, a stand-in AI gateway on loopback answers
// with a chart, a mini map, a saved fishing spot, a move of the main map and
// a map-view proposal, and then a short text. The page draws the chart and
// the mini map in the chat, pins the place on the main map, refreshes its
// spot book from the store, and shows the proposal as a card whose Apply
// moves the map there. The snapshot is kept in the build directory
// (assistant-window.png).
//
// And a double click on Stop, made with the X server's pointer at the
// largest and the smallest window size: its first click stops the answer,
// a follow-up is sent at once (Enter in the box, which the click gave the
// focus), the stopped answer ends and the follow-up's Stop comes under the
// pointer before the second click, which stops nothing: the follow-up's
// answer goes on until a click of its own stops it. The pictures are kept
// in the build directory (stop-double-click-WxH.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "shell/gateway_stream.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/stored_conversation.hpp"
#include "shell/window_size.hpp"
#include "shell/x_pointer.hpp"
#include "store/chat_conversations.hpp"
#include "store/chat_store.hpp"
#include "store/spot_store.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;

const std::string kAssistantSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/assistant-window.png";

using testing::completed;
using testing::streamed_for_long;
using testing::tool_call;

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

// Long enough that a slow machine still makes the two clicks one double
// click. The toolkit counts a click within twice that time of a double
// click's first as its third: only a click after that is one of its own.
constexpr int kDoubleClickMs = 2000;
const std::string kTrip = "long-trip";

// A question asked at the end of a long conversation, where the question
// box stands at the panel's foot, and its answer coming; a follow-up typed
// meanwhile. Every click that Stop gets is noted (before the panel handles
// it), and each time the button is hidden. Gives the middle of the Stop
// button.
constexpr const char* kAskAndType = R"JS(
const wait = async (done) => { for (let i = 0; i < 200 && !done(); i++) await new Promise((r) => setTimeout(r, 50)); return done(); };
const cancel = document.getElementById('assistant-cancel');
const box = document.getElementById('assistant-question');
const messages = document.getElementById('assistant-messages');
const picker = document.getElementById('assistant-conversation');
window.stopSeen = { clicks: [], hidden: 0 };
cancel.addEventListener('click', (event) => window.stopSeen.clicks.push(
  { detail: event.detail, trusted: event.isTrusted, label: cancel.textContent, disabled: cancel.disabled }), true);
new MutationObserver((records) => {
  for (const record of records) if (record.oldValue === null) window.stopSeen.hidden++;
}).observe(cancel, { attributes: true, attributeFilter: ['hidden'], attributeOldValue: true });
document.querySelector('#tabs [data-tab="assistant"]').click();
await wait(() => [...picker.options].some((option) => option.value === 'long-trip'));
picker.value = 'long-trip';
picker.dispatchEvent(new Event('change'));
await wait(() => messages.children.length === 60);
box.value = 'Gió đêm nay?';
document.getElementById('assistant-form').requestSubmit();
const streaming = await wait(() => !cancel.hidden && messages.textContent.includes('Sóng 2.'));
box.value = 'Còn ngày mai?';
document.activeElement.blur();
const r = cancel.getBoundingClientRect();
return { streaming, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
)JS";

// The page has taken the first click: it gave the box the focus.
constexpr const char* kClicked = R"JS(
return { clicks: window.stopSeen.clicks.length, focus: document.activeElement.id,
         stop: document.getElementById('assistant-cancel').textContent };
)JS";

// The follow-up is answered and its Stop can be pressed: how much of its
// answer has come.
constexpr const char* kFollowUpAnswered = R"JS(
const cancel = document.getElementById('assistant-cancel');
const last = document.getElementById('assistant-messages').lastElementChild;
const pieces = last ? (last.textContent.match(/Gió \d+\./g) || []).length : 0;
return { pieces, stop: cancel.hidden ? null : cancel.textContent, disabled: cancel.disabled,
         clicks: window.stopSeen.clicks.length };
)JS";

constexpr const char* kSeen = R"JS(
const cancel = document.getElementById('assistant-cancel');
return { stopSeen: window.stopSeen, stopHidden: cancel.hidden, box: document.getElementById('assistant-question').value };
)JS";

class StopDoubleClickWindowTest : public testing::SignedInWindowTest,
                                  public ::testing::WithParamInterface<testing::WindowSize> {};

TEST_P(StopDoubleClickWindowTest, ADoubleClickStopsOneAnswerAndTheFollowUpGoesOn) {
    const testing::WindowSize size = GetParam();
    const std::string picture =
        std::string(SONDREL_TEST_OUTPUT) + "/stop-double-click-" + testing::size_name(size) + ".png";
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    backend.answer_in_turn("POST", "/api/v1/ai/responses",
                           {streamed_for_long("Sóng", milliseconds(300)), streamed_for_long("Gió", milliseconds(100))});

    json asked;
    json entered;
    json after_double_click;  // the follow-up going on after the second click
    json seen;
    json last_view;
    std::vector<std::string> clicks_missed;  // clicks that found no window
    std::optional<long long> between_clicks_ms;
    std::vector<ChatMessage> stored;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        if (auto state = app.state<AssistantState>()) {
            if (Status made = testing::store_long_conversation(state->chats, kTrip, 30); !made) return made;
        }
        testing::set_double_click_time(kDoubleClickMs);
        testing::give_up_after(app, 90'000, failure, "the page did not get through the steps in time");
        auto main = app.window("main");
        const auto click = [&](const char* which) {
            if (!testing::click_in_window("Halvoria Sondrel", asked.value("x", 0), asked.value("y", 0))) {
                clicks_missed.push_back(which);
            }
        };
        const auto finish = [&, main] {
            poll_page(
                main, kSeen, [](const json& view) { return view.value("stopHidden", false); },
                [&, main](json view) {
                    seen = std::move(view);
                    if (auto state = app.state<AssistantState>()) {
                        if (auto loaded = load_chat_messages(state->chats, kTrip); loaded && *loaded) {
                            stored = (*loaded)->messages;
                        }
                    }
                    testing::save_snapshot_and_finish(app, main, picture, snapshot);
                });
        };
        // The second click has been made: the follow-up's answer goes on for
        // a while, then a click of its own, once the toolkit no longer
        // counts it with the double click.
        const auto second_done = [&, main, click, finish](int pieces_at_second, Clock::time_point first) {
            poll_page(
                main, kFollowUpAnswered,
                [&, pieces_at_second](const json& view) {
                    last_view = view;
                    return view.value("pieces", 0) >= pieces_at_second + 5 || view.value("stop", json()).is_null();
                },
                [&, click, finish, first](json view) {
                    after_double_click = std::move(view);
                    const auto since = std::chrono::duration_cast<milliseconds>(Clock::now() - first).count();
                    const auto wait = std::max<long long>(0, 2 * kDoubleClickMs + 500 - since);
                    testing::run_after(static_cast<guint>(wait), [click, finish] {
                        click("a click of its own");
                        finish();
                    });
                });
        };
        const auto first_click = [&, main, click, second_done] {
            const Clock::time_point clicked = Clock::now();
            click("the first click");
            // The follow-up sent at once, with Enter in the box the click
            // focused (WebKit takes a key before a click still on its way,
            // so the key waits for the click to have been taken).
            poll_page(
                main, kClicked,
                [&](const json& view) {
                    last_view = view;
                    return view.value("clicks", 0) == 1 && view.value("focus", "") == "assistant-question";
                },
                [&, main, click, second_done, clicked](json taken) {
                    entered = std::move(taken);
                    if (!testing::press_key_in_window("Halvoria Sondrel", "Return")) clicks_missed.push_back("the Enter key");
                    poll_page(
                        main, kFollowUpAnswered,
                        [&](const json& view) {
                            last_view = view;
                            return view.value("stop", json()) == "Dừng" && !view.value("disabled", true) &&
                                   view.value("pieces", 0) > 0;
                        },
                        [&, click, second_done, clicked](json view) {
                            between_clicks_ms = std::chrono::duration_cast<milliseconds>(Clock::now() - clicked).count();
                            click("the second click");
                            second_done(view.value("pieces", 0), clicked);
                        });
                });
        };
        poll_page(main, testing::kPageLoaded, [](const json& ready) { return ready == true; },
                  [&, main, first_click](json) {
                      main->evaluate_script(kAskAndType, [&, first_click](Result<json> result) {
                          asked = result ? *result : json{{"error", result.error()}};
                          first_click();
                      });
                  });
        return {};
    });

    const Result<int> run = testing::run_app_at(std::move(builder), size);
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(*run, 0) << failure << "\nasked: " << asked.dump() << "\nlast seen: " << last_view.dump();
    ASSERT_TRUE(asked.value("streaming", false)) << asked.dump();
    EXPECT_TRUE(clicks_missed.empty()) << "no window under the pointer for " << clicks_missed.front();
    EXPECT_EQ(entered.value("focus", ""), "assistant-question") << "the click gave the box the focus: " << entered.dump();
    ASSERT_TRUE(between_clicks_ms.has_value());
    ASSERT_LT(*between_clicks_ms, kDoubleClickMs) << "the two clicks were too far apart to be one double click";

    EXPECT_EQ(after_double_click.value("stop", json()), "Dừng")
        << "the follow-up's answer went on after the double click: " << after_double_click.dump();
    EXPECT_FALSE(after_double_click.value("disabled", true));

    // WebKit counts the second click as the second of a double click, though
    // the button it lands on was hidden and shown again between the two.
    const json& clicks = seen["stopSeen"]["clicks"];
    ASSERT_EQ(clicks.size(), 3U) << seen.dump() << "\nthe second click came " << *between_clicks_ms
                                 << " ms after the first";
    EXPECT_EQ(clicks[0], (json{{"detail", 1}, {"trusted", true}, {"label", "Dừng"}, {"disabled", false}}));
    EXPECT_EQ(clicks[1], (json{{"detail", 2}, {"trusted", true}, {"label", "Dừng"}, {"disabled", false}}))
        << "the second click reached the follow-up's Stop";
    EXPECT_EQ(clicks[2].value("detail", 0), 1) << "a click of its own";
    EXPECT_GE(seen["stopSeen"].value("hidden", 0), 1) << "the button went between the clicks: " << seen.dump();

    ASSERT_EQ(stored.size(), 64U) << seen.dump();
    EXPECT_EQ(stored[60].text, "Gió đêm nay?");
    EXPECT_EQ(stored[61].meta.value("cancelled", false), true) << stored[61].meta.dump();
    EXPECT_EQ(stored[62].text, "Còn ngày mai?");
    EXPECT_EQ(stored[63].meta.value("cancelled", false), true) << "stopped by the click of its own";
    const std::string last_seen_piece = "Gió " + std::to_string(after_double_click.value("pieces", 0)) + ".";
    EXPECT_NE(stored[63].text.find(last_seen_piece), std::string::npos) << stored[63].text;
    EXPECT_EQ(seen.value("box", "?"), "");

    EXPECT_TRUE(snapshot) << snapshot.error();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, StopDoubleClickWindowTest,
                         ::testing::Values(testing::WindowSize{1600, 1000}, testing::WindowSize{1100, 720}),
                         [](const ::testing::TestParamInfo<testing::WindowSize>& size) {
                             return testing::size_name(size.param);
                         });

}  // namespace
}  // namespace sondrel
