// A question sent from the end of a long conversation after the session
// ended while the boat was at sea (the access token lapsed and the service
// refuses the refresh), in the real window under Xvfb at the largest and
// the smallest window size: the panel's head, with its status line, is
// scrolled far out of view, and the question stays in the box with the
// reason beside it, in the page's language, in view at the panel's foot,
// also once the conversation is scrolled back up. The pictures are kept in
// the build directory (refused-question-WxH.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assistant/assistant_state.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/window_size.hpp"
#include "store/chat_conversations.hpp"
#include "store/chat_store.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::size_name;
using testing::WindowSize;

const std::string kTrip = "long-trip";
constexpr int kExchanges = 30;

// A trip's worth of questions and answers, each answer a few lines long.
Status store_long_conversation(const ChatStore& chats) {
    auto created = create_conversation(chats, kTrip, "Chuyến biển dài");
    if (!created) return Error{created.error()};
    for (int i = 1; i <= kExchanges; ++i) {
        const std::string n = std::to_string(i);
        ChatMessage question;
        question.id = kTrip + "-q" + n;
        question.role = "user";
        question.text = "Ngày " + n + ": gió và sóng ở bãi Hòn Khoai thế nào?";
        ChatMessage answer;
        answer.id = kTrip + "-a" + n;
        answer.role = "assistant";
        answer.text = "Ngày " + n + ": gió đông bắc cấp 5, giật cấp 6; sóng cao 1,5 đến 2 m.\n"
                      "Nên thả lưới sớm và về trước khi trời tối.";
        for (const ChatMessage* message : {&question, &answer}) {
            auto appended = append_chat_message(chats, kTrip, *message);
            if (!appended) return Error{appended.error()};
        }
    }
    return {};
}

// The long conversation opened at its end, a question sent from the box
// with Enter, and where the reason for the refusal is then, at the end and
// with the conversation scrolled a third of the way down.
constexpr const char* kAskAtTheEnd = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wait = async (done) => { for (let i = 0; i < 200 && !done(); i++) await sleep(50); return done(); };
const panel = document.getElementById('panel-assistant');
const picker = document.getElementById('assistant-conversation');
const messages = document.getElementById('assistant-messages');
const status = document.getElementById('assistant-status');
const box = document.getElementById('assistant-question');
const line = document.getElementById('assistant-message');
const seen = {};

document.querySelector('#tabs [data-tab="assistant"]').click();
await wait(() => [...picker.options].some((option) => option.value === 'long-trip'));
picker.value = 'long-trip';
picker.dispatchEvent(new Event('change'));
seen.opened = await wait(() => messages.querySelectorAll('.chat-message').length === 60);
seen.statusRead = await wait(() => status.textContent !== '');
await frames();

// Inside the panel's visible box and the window.
const inView = (node) => {
  const shown = panel.getBoundingClientRect();
  const r = node.getBoundingClientRect();
  return r.height > 0 && r.top >= Math.max(0, shown.top) - 0.5 && r.bottom <= Math.min(innerHeight, shown.bottom) + 0.5;
};
const where = () => {
  const [said, typed] = [line.getBoundingClientRect(), box.getBoundingClientRect()];
  return { inView: inView(line), boxInView: inView(box), gapToBox: Math.round(typed.top - said.bottom) };
};
seen.atEnd = { scrolled: panel.scrollTop, end: panel.scrollHeight - panel.clientHeight, statusInView: inView(status) };

const question = 'Gió đêm nay thế nào?';
box.focus();
box.value = question;
box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
seen.refused = await wait(() => !line.hidden && box.value === question);
// The status is read again after a refusal: the line stays.
await sleep(800);
await frames();
seen.after = {
  line: line.hidden ? '' : line.textContent, error: line.classList.contains('error'), box: box.value,
  status: status.textContent, inThread: messages.textContent.includes(question), statusInView: inView(status),
  ...where(),
};
panel.scrollTop = panel.scrollHeight / 3;
await frames();
seen.scrolledUp = { scrolled: panel.scrollTop, ...where() };
panel.scrollTop = panel.scrollHeight;
await frames();
return seen;
)JS";

class RefusedQuestionWindowTest : public testing::SignedInWindowTest,
                                  public ::testing::WithParamInterface<WindowSize> {};

TEST_P(RefusedQuestionWindowTest, TheReasonStandsBesideTheBoxAtTheEndOfALongConversation) {
    const WindowSize size = GetParam();
    const std::string picture = std::string(SONDREL_TEST_OUTPUT) + "/refused-question-" + size_name(size) + ".png";
    backend.answer("POST", "/api/v1/auth/refresh",
                   testing::FakeAnswer::json(401, R"({"error":{"message":"refresh token expired"}})"));

    json seen;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        testing::let_the_session_lapse(app);
        if (auto state = app.state<AssistantState>()) {
            if (Status stored = store_long_conversation(state->chats); !stored) return stored;
        }
        testing::give_up_after(app, 60'000, failure, "the page did not get through the steps in time");
        testing::run_script_when_ready(
            app, app.window("main"), testing::kPageLoaded, kAskAtTheEnd, [&](json result) { seen = std::move(result); },
            picture, snapshot);
        return {};
    });

    const Result<int> code = testing::run_app_at(std::move(builder), size);
    ASSERT_TRUE(code) << code.error();
    ASSERT_EQ(*code, 0) << failure;
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    EXPECT_TRUE(seen.value("opened", false)) << seen.dump();
    EXPECT_TRUE(seen.value("statusRead", false)) << seen.dump();

    const json& at_end = seen["atEnd"];
    EXPECT_GT(at_end.value("end", 0.0), 2000.0) << "a long conversation: " << at_end.dump();
    EXPECT_NEAR(at_end.value("scrolled", 0.0), at_end.value("end", 0.0), 1.0) << "opened at its end";
    EXPECT_FALSE(at_end.value("statusInView", true)) << "the status line is scrolled out of view";

    EXPECT_TRUE(seen.value("refused", false)) << seen.dump();
    const std::string kSignIn = "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.";
    const json& after = seen["after"];
    EXPECT_EQ(after.value("line", ""), kSignIn) << after.dump();
    EXPECT_TRUE(after.value("error", false));
    EXPECT_EQ(after.value("box", ""), "Gió đêm nay thế nào?") << "the question stays in the box";
    EXPECT_FALSE(after.value("inThread", true)) << "nothing the program never stored is in the thread";
    EXPECT_EQ(after.value("status", ""), kSignIn);
    EXPECT_FALSE(after.value("statusInView", true)) << after.dump();
    const json& scrolled_up = seen["scrolledUp"];
    for (const json* state : {&after, &scrolled_up}) {
        EXPECT_TRUE(state->value("inView", false)) << "the reason is in view: " << state->dump();
        EXPECT_TRUE(state->value("boxInView", false)) << state->dump();
        const int gap = state->value("gapToBox", -1);
        EXPECT_GE(gap, 0) << "above the box, not over it: " << state->dump();
        EXPECT_LE(gap, 16) << "right beside the box: " << state->dump();
    }
    EXPECT_LT(scrolled_up.value("scrolled", 1e9), at_end.value("end", 0.0) / 2) << scrolled_up.dump();

    EXPECT_TRUE(snapshot) << snapshot.error();
    EXPECT_GT(std::filesystem::file_size(picture), 1000U);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, RefusedQuestionWindowTest,
                         ::testing::Values(WindowSize{1600, 1000}, WindowSize{1100, 720}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) { return size_name(size.param); });

}  // namespace
}  // namespace sondrel
