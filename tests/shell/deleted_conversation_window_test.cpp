// A conversation deleted in the conversations panel while the assistant
// shows it and a question in it waits on a stand-in AI gateway (on loopback)
// that took the request and sends nothing, in the real window under Xvfb:
// the program gives that request up at once (the gateway sees its
// connection closed), the assistant shows none of the conversation
// afterwards and its picker offers it no more; the next question goes at
// once into a new conversation (never one under the deleted id, which the
// store would otherwise bring back), leaves the box the moment it is sent,
// and a follow-up typed while the answer streams stays in the box. Sent to
// the silent gateway too, the follow-up is stopped with Stop: the program
// ends that request at once and stores the answer as cancelled, which the
// thread shows as stopped, not as an empty answer. Enter pressed at once
// after a click on Stop (which focuses the button), while the button says
// the answer is stopping, reaches the box and sends the next question as
// soon as the stopped one has ended. That question makes the
// model check the fishing conditions, and the data server takes that
// request and sends nothing: Stop ends the tool call at once too, its chip
// says it was stopped, and the conversations panel shows both answers as
// stopped when it reads the conversation. A last question finds the gateway
// silent again, its conversation picker closed meanwhile, and the skipper
// signs out: the assistant stops showing it as answered at once, the
// program gives its request up, nothing typed is lost, and the conversation
// read again shows the question and the stopped answer. The picture is
// kept in the build directory (deleted-conversation-window.png).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "shell/gateway_stream.hpp"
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
const std::string kDeletedSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/deleted-conversation-window.png";
const std::string kOld = "earlier-wind";
constexpr const char* kResponses = "/api/v1/ai/responses";
constexpr const char* kPointSummary = "/api/sondrel/species/point-summary";

// The question asked in the conversation that is then deleted, and the
// follow-up that is stopped, find a gateway that sends nothing. The
// question between them is answered in three parts, a second apart, so
// that the page can be looked at while it comes. The one after the
// follow-up is answered with a call of the conditions tool, and the last,
// asked just before signing out, finds the gateway silent again.
std::vector<testing::FakeAnswer> silent_and_streamed_answers() {
    std::vector<std::string> events;
    for (const char* part : {"Ngư trường ", "phía đông ", "Hòn Tre."}) {
        events.push_back(
            testing::sse_event(json{{"type", "response.output_text.delta"}, {"delta", part}}.dump()));
    }
    const std::string completed = testing::completed();
    events.push_back(completed);
    const json call = {{"type", "function_call"},
                       {"call_id", "conditions-1"},
                       {"name", "get_fishing_conditions"},
                       {"arguments", json{{"lat", 12.2}, {"lon", 109.4}}.dump()}};
    const std::string calling =
        testing::sse_event(json{{"type", "response.output_item.done"}, {"output_index", 0}, {"item", call}}.dump());
    return {testing::FakeAnswer::silence(), testing::FakeAnswer::events(events, std::chrono::milliseconds(1000)),
            testing::FakeAnswer::silence(), testing::FakeAnswer::events({calling, completed}),
            testing::FakeAnswer::silence()};
}

// Tells the page, ten times a second, what the stand-in service saw: the
// gateway's requests and the data server's, and the silent ones whose
// connection the program closed.
void show_gateway_to_page(std::shared_ptr<webview::Window> window, const testing::FakeBackend& backend) {
    const json saw = {{"requests", backend.requests_to(kResponses).size()},
                      {"data", backend.requests_to(kPointSummary).size()},
                      {"closed", backend.closed_while_silent()}};
    window->evaluate_script("window.gatewaySaw = " + saw.dump() + "; return true;",
                            [window, &backend](Result<json>) {
                                testing::run_after(100, [window, &backend] { show_gateway_to_page(window, backend); });
                            });
}

constexpr const char* kDeleteThenAsk = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const wait = async (done) => { for (let i = 0; i < 200 && !done(); i++) await new Promise((r) => setTimeout(r, 50)); return done(); };
const tab = async (name) => {
  document.querySelector(`#tabs [data-tab="${name}"]`).click();
  await frames();
};
const picker = document.getElementById('assistant-conversation');
const messages = document.getElementById('assistant-messages');
const box = document.getElementById('assistant-question');
const cancel = document.getElementById('assistant-cancel');
const form = document.getElementById('assistant-form');
const note = document.getElementById('assistant-message');
const gateway = (key) => (window.gatewaySaw || {})[key];
const seen = {};

// The earlier conversation open in the assistant, and a question in it
// that the gateway took and does not answer.
await tab('assistant');
await wait(() => [...picker.options].some((option) => option.value === 'earlier-wind'));
picker.value = 'earlier-wind';
picker.dispatchEvent(new Event('change'));
seen.opened = await wait(() => messages.textContent.includes('giật cấp 6'));
box.value = 'Gió đêm nay?';
form.requestSubmit();
seen.heldFirst = await wait(() => gateway('requests') === 1 && !cancel.hidden);

// Deleted in the conversations panel.
await tab('chats');
await wait(() => document.querySelector('#chat-list li.clickable') !== null);
document.querySelector('#chat-list li.clickable').click();
await wait(() => !document.getElementById('chat-view').hidden);
document.querySelector('#chat-view button.danger').click();
await wait(() => document.querySelector('.ask-box button.danger') !== null);
document.querySelector('.ask-box button.danger').click();
await wait(() => document.getElementById('chat-view').hidden);

await tab('assistant');
await wait(() => ![...picker.options].some((option) => option.value === 'earlier-wind'));
seen.afterDelete = {
  messages: messages.textContent,
  picker: picker.value,
  choices: [...picker.options].map((option) => option.value),
};
seen.firstGivenUp = await wait(() => gateway('closed') === 1);

// The next question.
box.value = 'Ngư trường nào tốt?';
form.requestSubmit();
seen.boxWhenSent = box.value;
seen.shownWhenSent = messages.textContent.includes('Ngư trường nào tốt?');
await wait(() => messages.textContent.includes('phía đông'));
box.value = 'Còn ngày mai?';
seen.streaming = !cancel.hidden;
await wait(() => cancel.hidden && messages.textContent.includes('Hòn Tre.'));
await frames();
seen.answered = {
  messages: messages.textContent,
  box: box.value,
  picker: picker.value,
  choices: [...picker.options].map((option) => option.value),
};

// The follow-up, which the gateway takes and does not answer, stopped, and
// at once the next question, whose conditions the data server takes and
// does not give: it goes once the stopped answer has ended. A click
// focuses the button it presses (the script's click does not, so the
// focus is put there first), and Enter goes where the focus is.
form.requestSubmit();
seen.heldFollowUp = await wait(() => gateway('requests') === 3 && !cancel.hidden);
cancel.focus();
cancel.click();
box.value = 'Cá ngừ ở đâu?';
document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
seen.stopping = {
  button: cancel.textContent, disabled: cancel.disabled, hidden: cancel.hidden, box: box.value, note: note.textContent,
  focus: document.activeElement.id,
};
seen.stopped = await wait(() => gateway('closed') === 2 && gateway('requests') === 4);
seen.boxAfterStop = box.value;
await frames();
seen.stoppedAnswer = [...messages.children].at(-3).textContent;
const lastAnswer = () => [...messages.children].at(-1).textContent;

// Stopped while the tool waits.
seen.heldTool = await wait(() => gateway('data') === 1 && !cancel.hidden);
cancel.click();
seen.toolStopped = await wait(() => cancel.hidden && gateway('closed') === 3);
await frames();
seen.toolAnswer = lastAnswer();

// Both stopped answers, as the conversations panel reads them.
await tab('chats');
await wait(() => document.querySelector('#chat-list li.clickable') !== null);
document.querySelector('#chat-list li.clickable').click();
await wait(() => !document.getElementById('chat-view').hidden);
seen.readAgain = [...document.querySelectorAll('#chat-view .chat-message')].map((node) => node.textContent);

// A last question, which the gateway takes and does not answer, and the
// skipper signs out meanwhile.
await tab('assistant');
box.value = 'Gió chiều nay?';
form.requestSubmit();
seen.heldLast = await wait(() => gateway('requests') === 5 && !cancel.hidden);
seen.pickerWhileAnswered = { disabled: picker.disabled, title: picker.title };
box.value = 'Mai đi đâu?';
await tab('account');
const signingOut = performance.now();
document.getElementById('logout').click();
await tab('assistant');
seen.signedOut = await wait(() => cancel.hidden && !messages.textContent.includes('Đang trả lời…'));
seen.signOutMs = Math.round(performance.now() - signingOut);
seen.lastGivenUp = await wait(() => gateway('closed') === 4);
seen.afterSignOut = { box: box.value, pickerDisabled: picker.disabled };
// Read again once the program has stored what it had of the answer.
const stored = async () => (await window.sondrel.invoke('chat_get', { id: picker.value })).messages.length;
for (let i = 0; i < 200 && (await stored()) < 8; i++) await new Promise((r) => setTimeout(r, 50));
await tab('chats');
await tab('assistant');
await wait(() => messages.textContent.endsWith('Đã dừng câu trả lời.'));
seen.readAfterSignOut = [...messages.children].slice(-2).map((node) => node.textContent);
await frames();
return seen;
)JS";

class DeletedConversationWindowTest : public testing::SignedInWindowTest {};

TEST_F(DeletedConversationWindowTest, LeavesTheAssistantAndTheNextQuestionStartsANewConversation) {
    backend.answer_in_turn("POST", kResponses, silent_and_streamed_answers());
    backend.answer("GET", kPointSummary, testing::FakeAnswer::silence());

    json seen;
    std::vector<ChatConversation> stored;
    std::vector<ChatMessage> last_messages;  // of the one conversation stored at the end
    bool old_gone = false;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        if (auto state = app.state<AssistantState>()) {
            if (Status made = testing::store_conversation(state->chats, kOld, "Gió ngày mai?"); !made) return made;
        }
        testing::give_up_after(app, 90'000, failure, "the page did not get through the steps in time");
        const auto keep = [&](json result) {
            seen = std::move(result);
            if (auto state = app.state<AssistantState>()) {
                if (auto listed = list_conversations(state->chats, std::nullopt, 500)) stored = *listed;
                if (auto old = load_chat_messages(state->chats, kOld)) old_gone = !old->has_value();
                if (stored.size() == 1) {
                    if (auto loaded = load_chat_messages(state->chats, stored[0].id); loaded && *loaded) {
                        last_messages = (*loaded)->messages;
                    }
                }
            }
        };
        show_gateway_to_page(app.window("main"), backend);
        testing::run_script_when_ready(app, app.window("main"), testing::kPageLoaded, kDeleteThenAsk, keep, kDeletedSnapshot,
                                       snapshot);
        return {};
    });

    const Result<int> run = testing::run_app_as_configured(std::move(builder));
    ASSERT_TRUE(run) << run.error();
    const int code = *run;

    ASSERT_EQ(code, 0) << failure;
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    EXPECT_TRUE(seen.value("opened", false)) << seen.dump();
    EXPECT_TRUE(seen.value("heldFirst", false)) << "the first question reached the gateway: " << seen.dump();
    EXPECT_TRUE(seen.value("firstGivenUp", false)) << "the program gave up the deleted conversation's request";

    const json& after = seen["afterDelete"];
    EXPECT_EQ(after.value("messages", "?"), "") << "nothing of the deleted conversation stays: " << after.dump();
    EXPECT_EQ(after.value("picker", "?"), "") << "the picker is on a new conversation";
    EXPECT_EQ(after["choices"], (json{""})) << after.dump();

    EXPECT_EQ(seen.value("boxWhenSent", "?"), "") << "the question leaves the box as it is sent";
    EXPECT_TRUE(seen.value("shownWhenSent", false)) << "and shows in the conversation";
    EXPECT_TRUE(seen.value("streaming", false)) << seen.dump();

    const json& answered = seen["answered"];
    EXPECT_EQ(answered.value("box", ""), "Còn ngày mai?") << "the follow-up typed meanwhile stays";
    const std::string shown = answered.value("messages", "");
    EXPECT_EQ(shown.find("giật cấp 6"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Ngư trường phía đông Hòn Tre."), std::string::npos) << shown;

    EXPECT_TRUE(seen.value("heldFollowUp", false)) << seen.dump();
    EXPECT_EQ(seen["stopping"], (json{{"button", "Đang dừng…"},
                                      {"disabled", true},
                                      {"hidden", false},
                                      {"box", "Cá ngừ ở đâu?"},
                                      {"note", "Câu hỏi sẽ được gửi ngay khi câu trả lời đã dừng."},
                                      {"focus", "assistant-question"}}))
        << "Stop, then Enter at once, while the answer is stopping";
    EXPECT_TRUE(seen.value("stopped", false))
        << "Stop ended the request the gateway held, and the question sent meanwhile went then: " << seen.dump();
    EXPECT_EQ(seen.value("boxAfterStop", "?"), "") << "the question sent after Stop left the box as it went";
    const std::string kStoppedNote = "Đã dừng câu trả lời.";
    EXPECT_EQ(seen.value("stoppedAnswer", ""), "Trợ lý" + kStoppedNote) << "a stopped answer, not an empty one";

    EXPECT_TRUE(seen.value("heldTool", false)) << "the conditions reached the data server: " << seen.dump();
    EXPECT_TRUE(seen.value("toolStopped", false)) << "Stop ended the tool's request: " << seen.dump();
    EXPECT_EQ(seen.value("toolAnswer", ""), "Trợ lý" "Đã dừng" + kStoppedNote) << "the chip says it was stopped";
    std::vector<bool> read_as_stopped;
    for (const json& shown_message : seen["readAgain"]) {
        read_as_stopped.push_back(shown_message.get<std::string>().find(kStoppedNote) != std::string::npos);
    }
    EXPECT_EQ(read_as_stopped, (std::vector<bool>{false, false, false, true, false, true})) << seen["readAgain"];

    EXPECT_TRUE(seen.value("heldLast", false)) << "the last question reached the gateway: " << seen.dump();
    EXPECT_EQ(seen["pickerWhileAnswered"],
              (json{{"disabled", true},
                    {"title",
                     "Đang trả lời câu hỏi: chờ trả lời xong hoặc bấm Dừng để chọn cuộc hội thoại khác."}}));
    EXPECT_TRUE(seen.value("signedOut", false)) << "the answer stopped showing as running: " << seen.dump();
    // Without the page letting the answer go it runs for as long as the gateway is silent.
    EXPECT_LT(seen.value("signOutMs", 1e9), 3000.0) << seen.dump();
    EXPECT_TRUE(seen.value("lastGivenUp", false)) << "the program gave up the request at the sign-out";
    EXPECT_EQ(seen["afterSignOut"], (json{{"box", "Mai đi đâu?"}, {"pickerDisabled", false}}))
        << "nothing typed is lost, and the picker is open again";
    EXPECT_EQ(seen["readAfterSignOut"], (json{"BạnGió chiều nay?", "Trợ lý" + kStoppedNote}))
        << "read again, the conversation shows what was stored of the dropped answer";

    EXPECT_TRUE(old_gone) << "the deleted conversation was not brought back";
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_NE(stored[0].id, kOld);
    EXPECT_EQ(answered.value("picker", ""), stored[0].id) << "the picker shows the new conversation";
    ASSERT_EQ(last_messages.size(), 8U);
    EXPECT_EQ(last_messages[2].text, "Còn ngày mai?");
    EXPECT_EQ(last_messages[4].text, "Cá ngừ ở đâu?");
    EXPECT_EQ(last_messages[6].text, "Gió chiều nay?");
    for (const std::size_t stopped : {3U, 5U, 7U}) {
        EXPECT_EQ(last_messages[stopped].role, "assistant");
        EXPECT_EQ(last_messages[stopped].meta.value("cancelled", false), true) << last_messages[stopped].meta.dump();
    }
    ASSERT_EQ(last_messages[5].parts.size(), 1U) << last_messages[5].parts.dump();
    EXPECT_EQ(last_messages[5].parts[0].value("summary", ""), "Đã dừng");

    const auto sent = backend.requests_to(kResponses);
    ASSERT_EQ(sent.size(), 5U) << "the stopped tool's answer went nowhere, the question after Stop went once";
    const std::vector<std::string> conversations = {kOld, stored[0].id, stored[0].id, stored[0].id, stored[0].id};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string* conversation = sent[i].header("x-conversation-id");
        ASSERT_NE(conversation, nullptr);
        EXPECT_EQ(*conversation, conversations[i]) << "request " << i;
    }
    EXPECT_TRUE(snapshot) << snapshot.error();
}

}  // namespace
}  // namespace sondrel
