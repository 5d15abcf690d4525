// The chat command with the real turn against the fake gateway: what a
// question leaves in the chat store when its answer streams in whole, and
// when the stream breaks off halfway (the question, the parts received and
// the error text).
#include "assistant/assistant_turn.hpp"
#include "assistant/chat_command.hpp"

#include <gtest/gtest.h>

#include "assistant/recording_app.hpp"
#include "lib/data_stores.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kResponses = "/api/v1/ai/responses";

std::string delta(const std::string& text) {
    return sse_event(json{{"type", "response.output_text.delta"}, {"delta", text}}.dump());
}

class ChatTurnTest : public SessionFixture {
protected:
    ChatTurnTest() {
        auto stores = open_data_stores(folder.path().string(), system_clock_now());
        EXPECT_TRUE(stores) << stores.error();
        state = std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats);
        sign_in(3600);
    }

    Result<nlohmann::ordered_json> ask(const std::string& message) {
        ChatRequest request;
        request.request_id = "req-1";
        request.conversation_id = "conv-1";
        request.user_message_id = "u-1";
        request.assistant_message_id = "a-1";
        request.message = message;
        request.language = "en";
        const TurnSetup setup{client, system_clock_now, assistant_tools()};
        return assistant_chat(app, *state, *auth, request,
                              [&setup](TurnContext& turn) { return run_assistant_turn(turn, setup); });
    }

    std::vector<ChatMessage> stored() {
        auto loaded = load_chat_messages(state->chats, "conv-1");
        EXPECT_TRUE(loaded && *loaded);
        if (!loaded || !*loaded) return {};
        return (*loaded)->messages;
    }

    TempDir folder;
    std::shared_ptr<AssistantState> state;
    RecordingApp app;
    std::shared_ptr<http::Client> client = gateway_test_client();
};

TEST_F(ChatTurnTest, AStreamedAnswerIsStoredAndAnswered) {
    FakeAnswer answer = FakeAnswer::events(
        {delta("Gió "), delta("cấp 5."),
         sse_event(R"({"type":"response.completed","response":{"model":"m","usage":{"input_tokens":9}}})")});
    answer.headers = {{"x-fish-charged", "0.125"}};
    backend.answer("POST", kResponses, answer);
    auto answered = ask("Gió thế nào?");
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ((*answered)["message"]["text"], "Gió cấp 5.");
    const auto messages = stored();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].role, "assistant");
    EXPECT_EQ(messages[1].meta["fishCharged"], 0.13);
    EXPECT_EQ(messages[1].meta["model"], "m");
    EXPECT_EQ(messages[1].meta["stopReason"], "completed");
}

TEST_F(ChatTurnTest, ABrokenStreamStoresTheQuestionThePartsAndTheError) {
    FakeAnswer answer;
    answer.content_type = "text/event-stream";
    answer.body = delta("Half an ") + delta("answer that never comes");
    answer.close_after_bytes = delta("Half an ").size() + 4;
    backend.answer("POST", kResponses, answer);
    auto answered = ask("Gió thế nào?");
    ASSERT_FALSE(answered);
    EXPECT_TRUE(answered.error().starts_with("Connection lost while receiving the AI Assistant's answer: "))
        << answered.error();
    const auto messages = stored();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].role, "user");
    EXPECT_EQ(messages[0].text, "Gió thế nào?");
    EXPECT_EQ(messages[1].role, "error");
    EXPECT_EQ(messages[1].text, answered.error());
    EXPECT_EQ(json(messages[1].parts), json::parse(R"([{"text":"Half an ","type":"text"}])"));
}

}  // namespace
}  // namespace sondrel::testing
