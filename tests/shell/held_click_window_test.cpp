// A skipper's click takes its time between press and release, and the
// assistant's answer goes on coming meanwhile, a piece every tenth of a
// second: in the real window under Xvfb, at the end of a long conversation,
// the X server's pointer presses a button of the assistant panel where the
// answer coming does not move it, holds it while three more pieces come,
// and lets it go. The click still does what it is for: Stop stops the
// answer, Apply on a proposed map view applies it. (WebKit drops a click
// whose pressed node left the page before the release, so a drawing for
// each piece must keep the nodes under the pointer.)
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "shell/gateway_stream.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/stored_conversation.hpp"
#include "shell/window_size.hpp"
#include "shell/x_pointer.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;

struct HeldClick {
    const char* name;
    std::vector<testing::FakeAnswer> (*answers)();
    const char* target;  // the selector of the button pressed
    // True in the page once the button may be pressed: it stands where
    // the answer coming does not move it.
    const char* ready;
    const char* done;  // true in the page once the click did its work
};

std::vector<testing::FakeAnswer> text_only() {
    return {testing::streamed_for_long("Sóng", std::chrono::milliseconds(100))};
}

// A map view proposed first, then the text that goes with it.
std::vector<testing::FakeAnswer> proposal_then_text() {
    const json proposal = {{"title", "Mép nước ấm"},
                           {"reason", "Nước ấm gặp thềm lục địa"},
                           {"center", {{"lat", 11.5}, {"lon", 110.2}, {"zoom", 8}}}};
    return {testing::FakeAnswer::events({testing::tool_call(0, "propose_map_view", proposal), testing::completed()}),
            testing::streamed_for_long("Sóng", std::chrono::milliseconds(100))};
}

void PrintTo(const HeldClick& held, std::ostream* out) { *out << held.name; }

const HeldClick kHeldClicks[] = {
    // Asked at the end of a long conversation, the question box and Stop
    // stand at the panel's foot.
    {"Stop", text_only, "#assistant-cancel", "messages.textContent.includes('Sóng 2.')",
     "document.getElementById('assistant-cancel').hidden"},
    // The card scrolled to the middle of the panel, with more of the answer
    // below it: the panel no longer follows the answer's end, and the text
    // growing below the card leaves it in place.
    {"ApplyAProposal", proposal_then_text, "#assistant-messages [data-proposal] button.primary",
     "messages.textContent.includes('Sóng 40.') && (document.querySelector(target).scrollIntoView({ block: 'center' }), "
     "panel.scrollHeight - panel.scrollTop - panel.clientHeight > 100)",
     "document.querySelector('#assistant-messages [data-proposal] .proposal-done') !== null"},
};

const std::string kHeldTrip = "long-trip";

// A question asked at the end of the long conversation, its answer coming;
// every click on the target is noted. Gives the middle of the target once
// it may be pressed.
std::string ask_script(const HeldClick& held) {
    return std::string(R"JS(
const wait = async (done) => { for (let i = 0; i < 300 && !done(); i++) await new Promise((r) => setTimeout(r, 50)); return done(); };
const target = ')JS") + held.target + R"JS(';
const messages = document.getElementById('assistant-messages');
const panel = document.getElementById('panel-assistant');
const picker = document.getElementById('assistant-conversation');
window.clicksSeen = 0;
document.addEventListener('click', (event) => { if (event.target.closest(target)) window.clicksSeen++; }, true);
document.querySelector('#tabs [data-tab="assistant"]').click();
await wait(() => [...picker.options].some((option) => option.value === 'long-trip'));
picker.value = 'long-trip';
picker.dispatchEvent(new Event('change'));
await wait(() => messages.children.length === 60);
document.getElementById('assistant-question').value = 'Gió đêm nay?';
document.getElementById('assistant-form').requestSubmit();
const ready = await wait(() => document.querySelector(target) !== null && Boolean()JS" +
           held.ready + R"JS());
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const r = ready ? document.querySelector(target).getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
return { ready, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
)JS";
}

// How much of the answer has come, whether the click did its work, and
// whether the answer still runs.
std::string progress_script(const HeldClick& held) {
    return std::string(R"JS(
const messages = document.getElementById('assistant-messages');
return { pieces: (messages.lastElementChild.textContent.match(/Sóng \d+\./g) || []).length, clicks: window.clicksSeen,
         running: !document.getElementById('assistant-cancel').hidden, done: )JS") +
           held.done + "};";
}

class HeldClickWindowTest : public testing::SignedInWindowTest, public ::testing::WithParamInterface<HeldClick> {};

TEST_P(HeldClickWindowTest, AClickHeldWhilePiecesComeDoesItsWork) {
    const HeldClick& held = GetParam();
    backend.answer_in_turn("POST", "/api/v1/ai/responses", held.answers());
    json asked;
    json at_press;
    json at_release;
    json seen;
    bool pressed = false;
    bool released = false;
    std::string failure;
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        if (auto state = app.state<AssistantState>()) {
            if (Status made = testing::store_long_conversation(state->chats, kHeldTrip, 30); !made) return made;
        }
        testing::give_up_after(app, 60'000, failure, "the page did not get through the steps in time");
        auto main = app.window("main");
        const std::string progress = progress_script(held);
        const auto release_then_look = [&, main, progress](json view) {
            at_release = std::move(view);
            released = testing::release_button();
            poll_page(main, progress,
                      [](const json& now) { return now.value("done", false) || !now.value("running", true); },
                      [&](json now) {
                          seen = std::move(now);
                          app.exit(0);
                      });
        };
        const auto press_and_hold = [&, main, progress, release_then_look](Result<json> result) {
            asked = result ? *result : json{{"error", result.error()}};
            if (!asked.value("ready", false)) return app.exit(4);
            pressed = testing::press_in_window("Halvoria Sondrel", asked.value("x", 0), asked.value("y", 0));
            poll_page(
                main, progress,
                [&](const json& view) {
                    if (at_press.is_null()) at_press = view;
                    return view.value("pieces", 0) >= at_press.value("pieces", 0) + 3;
                },
                release_then_look);
        };
        poll_page(main, testing::kPageLoaded, [](const json& ready) { return ready == true; },
                  [main, script = ask_script(held), press_and_hold](json) {
                      main->evaluate_script(script, press_and_hold);
                  });
        return {};
    });
    const Result<int> run = testing::run_app_at(std::move(builder), testing::WindowSize{1100, 720});
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(*run, 0) << failure << "\nasked: " << asked.dump();
    ASSERT_TRUE(pressed && released) << "no window under the pointer";
    EXPECT_EQ(at_press.value("clicks", -1), 0) << "a click before the release";
    EXPECT_EQ(seen.value("clicks", 0), 1) << "held: " << at_press.dump() << "\nreleased: " << at_release.dump()
                                           << "\nseen: " << seen.dump();
    EXPECT_TRUE(seen.value("done", false)) << seen.dump();
}

INSTANTIATE_TEST_SUITE_P(Buttons, HeldClickWindowTest, ::testing::ValuesIn(kHeldClicks),
                         [](const ::testing::TestParamInfo<HeldClick>& held) { return held.param.name; });

}  // namespace
}  // namespace sondrel
