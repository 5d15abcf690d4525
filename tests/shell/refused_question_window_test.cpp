// A question sent from the end of a long conversation after the session
// ended while the boat was at sea (the access token lapsed and the service
// refuses the refresh), in the real window under Xvfb at the largest and
// the smallest window size: the panel's head, with its status line, is
// scrolled far out of view, and the question stays in the box with the
// reason beside it, in the page's language, in view at the panel's foot,
// also once the conversation is scrolled back up. The pictures are kept in
// the build directory (refused-question-WxH.png).
//
// And a question sent there while the service takes its time to answer
// the token refresh, and then answers it 503, with a follow-up typed in
// the box meanwhile: the question waits while the box holds the follow-up,
// the line beside the box saying why and that it waits; once the follow-up
// has gone and been answered, it comes back to the box, the line saying
// that it was not sent and why, with the follow-up's answer in view above
// (failed-question-back-WxH.png).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/stored_conversation.hpp"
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

// What the scripts below share: the assistant panel's parts, waiting, and
// where the line beside the box stands.
constexpr const char* kPanel = R"JS(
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
const enter = () => box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
const shownLine = () => ({ line: line.hidden ? '' : line.textContent, error: line.classList.contains('error') });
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
)JS";

// The long conversation opened at its end, once the status has been read.
constexpr const char* kOpenAtTheEnd = R"JS(
document.querySelector('#tabs [data-tab="assistant"]').click();
await wait(() => [...picker.options].some((option) => option.value === 'long-trip'));
picker.value = 'long-trip';
picker.dispatchEvent(new Event('change'));
seen.opened = await wait(() => messages.querySelectorAll('.chat-message').length === 60);
seen.statusRead = await wait(() => status.textContent !== '');
await frames();
)JS";

// A question sent from the box with Enter at the end of the long
// conversation, and where the reason for the refusal is then, at the end
// and with the conversation scrolled a third of the way down.
constexpr const char* kAskAtTheEnd = R"JS(
seen.atEnd = { scrolled: panel.scrollTop, end: panel.scrollHeight - panel.clientHeight, statusInView: inView(status) };

const question = 'Gió đêm nay thế nào?';
box.focus();
box.value = question;
enter();
seen.refused = await wait(() => !line.hidden && box.value === question);
// The status is read again after a refusal: the line stays.
await sleep(800);
await frames();
seen.after = {
  ...shownLine(), box: box.value,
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

// A question sent at the end of the long conversation while the service
// takes its time to answer the token refresh, and a follow-up typed in the
// box meanwhile; once the question has failed, the follow-up is sent.
constexpr const char* kFollowUpTypedMeanwhile = R"JS(
const question = 'Gió đêm nay thế nào?';
const followUp = 'Còn sáng mai thì sao?';
box.focus();
box.value = question;
enter();
seen.sent = box.value === '';
box.value = followUp;
seen.failed = await wait(() => !line.hidden);
await frames();
seen.waiting = { ...shownLine(), box: box.value, inThread: messages.textContent.includes(question), ...where() };
enter();
seen.back = await wait(() => box.value === question);
await frames();
// The end of the conversation, the follow-up's answer, above the box's form.
const answer = messages.lastElementChild.getBoundingClientRect();
seen.after = {
  ...shownLine(), box: box.value, inThread: messages.textContent.includes(question),
  followUpAnswered: messages.textContent.includes(followUp + 'Trợ lýTrời lặng.'),
  answerInView: answer.top >= panel.getBoundingClientRect().top &&
    answer.bottom <= document.getElementById('assistant-form').getBoundingClientRect().top + 0.5,
  ...where(),
};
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
            if (Status stored = testing::store_long_conversation(state->chats, kTrip, kExchanges); !stored) return stored;
        }
        testing::give_up_after(app, 60'000, failure, "the page did not get through the steps in time");
        testing::run_script_when_ready(
            app, app.window("main"), testing::kPageLoaded, std::string(kPanel) + kOpenAtTheEnd + kAskAtTheEnd,
            [&](json result) { seen = std::move(result); }, picture, snapshot);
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

TEST_P(RefusedQuestionWindowTest, AQuestionThatFailedWhileAFollowUpWasTypedComesBackOnceTheBoxIsFree) {
    const WindowSize size = GetParam();
    const std::string picture = std::string(SONDREL_TEST_OUTPUT) + "/failed-question-back-" + size_name(size) + ".png";
    testing::FakeAnswer unavailable = testing::FakeAnswer::json(503, R"({"message":"Service Unavailable"})");
    unavailable.delay_before_headers = std::chrono::milliseconds(2000);
    backend.answer_in_turn(
        "POST", "/api/v1/auth/refresh",
        {unavailable,
         testing::FakeAnswer::json(200, R"({"result":{"accessToken":"access-2","refreshToken":"refresh-2"}})")});
    backend.answer("POST", "/api/v1/ai/responses",
                   testing::FakeAnswer::events(
                       {testing::sse_event(R"({"type":"response.output_text.delta","delta":"Trời lặng."})"),
                        testing::sse_event(R"({"type":"response.completed","response":{"model":"m"}})")}));

    json seen;
    std::vector<ChatMessage> stored;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        if (auto state = app.state<AssistantState>()) {
            if (Status made = testing::store_long_conversation(state->chats, kTrip, kExchanges); !made) return made;
        }
        testing::give_up_after(app, 60'000, failure, "the page did not get through the steps in time");
        auto main = app.window("main");
        const auto keep = [&](json result) {
            seen = std::move(result);
            if (auto state = app.state<AssistantState>()) {
                if (auto loaded = load_chat_messages(state->chats, kTrip); loaded && *loaded) stored = (*loaded)->messages;
            }
        };
        // The session lapses once the panel has read the status with it.
        testing::poll_page(main, testing::kPageLoaded, [](const json& ready) { return ready == true; },
                           [&, main, keep](json) {
                               main->evaluate_script(std::string(kPanel) + kOpenAtTheEnd + "return seen;",
                                                     [&, main, keep](Result<json> opened) {
                                                         if (opened) seen = *opened;
                                                         testing::let_the_session_lapse(app);
                                                         testing::run_script_when_ready(
                                                             app, main, "return true;",
                                                             std::string(kPanel) + kFollowUpTypedMeanwhile, keep,
                                                             picture, snapshot);
                                                     });
                           });
        return {};
    });

    const Result<int> code = testing::run_app_at(std::move(builder), size);
    ASSERT_TRUE(code) << code.error();
    ASSERT_EQ(*code, 0) << failure;
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    EXPECT_TRUE(seen.value("sent", false)) << "the question left the box as it was sent: " << seen.dump();
    EXPECT_TRUE(seen.value("failed", false)) << seen.dump();

    const std::string kUnreachable =
        "Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.";
    const json& waiting = seen["waiting"];
    EXPECT_EQ(waiting.value("line", ""),
              kUnreachable + "\nCâu hỏi chưa gửi được sẽ trở lại ô khi câu hỏi trong ô đã gửi đi.")
        << waiting.dump();
    EXPECT_EQ(waiting.value("box", ""), "Còn sáng mai thì sao?") << "what was typed meanwhile stays";
    EXPECT_FALSE(waiting.value("inThread", true));

    EXPECT_TRUE(seen.value("back", false)) << "the question came back once the follow-up had gone: " << seen.dump();
    const json& after = seen["after"];
    EXPECT_EQ(after.value("line", ""), kUnreachable + "\nCâu hỏi chưa gửi được đã trở lại ô để gửi lại.")
        << after.dump();
    EXPECT_TRUE(after.value("followUpAnswered", false)) << after.dump();
    EXPECT_TRUE(after.value("answerInView", false)) << "the longer line does not cover the answer: " << after.dump();
    EXPECT_FALSE(after.value("inThread", true)) << "nothing the program never stored is in the thread";
    for (const json* state : {&waiting, &after}) {
        EXPECT_TRUE(state->value("error", false)) << state->dump();
        EXPECT_TRUE(state->value("inView", false)) << "the reason is in view: " << state->dump();
        EXPECT_TRUE(state->value("boxInView", false)) << state->dump();
        const int gap = state->value("gapToBox", -1);
        EXPECT_GE(gap, 0) << "above the box, not over it: " << state->dump();
        EXPECT_LE(gap, 16) << "right beside the box: " << state->dump();
    }

    // The program stored the follow-up and its answer, never the question.
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(2 * kExchanges + 2));
    EXPECT_EQ(stored[2 * kExchanges].text, "Còn sáng mai thì sao?");
    EXPECT_EQ(stored[2 * kExchanges + 1].text, "Trời lặng.");
    EXPECT_EQ(backend.requests_to("/api/v1/auth/refresh").size(), 2U);

    EXPECT_TRUE(snapshot) << snapshot.error();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, RefusedQuestionWindowTest,
                         ::testing::Values(WindowSize{1600, 1000}, WindowSize{1100, 720}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) { return size_name(size.param); });

}  // namespace
}  // namespace sondrel
