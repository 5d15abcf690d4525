// Whole assistant turns against the fake gateway over real HTTP, with real
// store files: the first request carries the context, the conversation and
// the question; a 401 is answered by one refresh and the same body again; a
// tool the model calls runs on the stores and its result goes back with the
// next request; and a turn that cannot start sends nothing.
#include "assistant/turn/assistant_turn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assistant/recording_app.hpp"
#include "assistant/tool_store_fixture.hpp"
#include "assistant/turn/tool_catalogue.hpp"
#include "sondrel_auth/session_test_support.hpp"

namespace sondrel::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kResponses = "/api/v1/ai/responses";

// Wraps one JSON object as a server-sent event for the fake's streamed answers.
std::string event(const json& data) { return sse_event(data.dump()); }

class AssistantTurnTest : public SessionFixture {
protected:
    // The store fixture is a member rather than a base, so its SetUp is called by hand to create
    // the store files before each test.
    void SetUp() override {
        stores.SetUp();
    }

    // Builds a turn with fixed request, conversation and turn ids, a clock pinned to the instant
    // shown in the expected context line, and the full tool list. It runs the turn, then copies
    // the message parts collected during it for the checks.
    TurnOutcome run(std::vector<HistoryItem> history, std::string question) {
        TurnContext turn{app,       "req-1",          stores.ais,         stores.spots,        map,
                         *auth,     nullptr,          UiLanguage::english, "conv-1",           "turn-1",
                         std::move(history), std::move(question), cancel, MessageParts{}, std::chrono::steady_clock::now()};
        const TurnSetup setup{client, [] { return utc("2025-06-01T08:30:00Z"); }, assistant_tools()};
        TurnOutcome outcome = run_assistant_turn(turn, setup);
        parts = turn.parts.parts;
        return outcome;
    }

    // An empty TestBody lets the store fixture be held as a plain member.
    struct Stores : ToolStoreTest {
        void TestBody() override {}
    } stores;
    RecordingApp app;
    MapContext map;
    // The same flag goes into every turn, so cancelling it before run makes that turn stop at
    // once.
    CancelFlag cancel = new_cancel_flag();
    std::shared_ptr<http::Client> client = gateway_test_client();
    std::vector<json> parts;
};

TEST_F(AssistantTurnTest, AToolCallRunsOnTheStoresBetweenTwoRequests) {
    sign_in(3600);
    backend.answer("POST", "/api/v1/auth/refresh", token_answer("access-2", "refresh-2", kStartSeconds + 7200));
    // The model sends arguments as a JSON string, not as an object.
    const json call = {{"type", "function_call"},
                       {"call_id", "call-1"},
                       {"name", "save_fishing_spot"},
                       {"arguments", R"({"name":"Rạn Hòn Tre","lat":12.21,"lon":109.33})"}};
    FakeAnswer first = FakeAnswer::events(
        {event({{"type", "response.output_text.delta"}, {"delta", "Saving it."}}),
         event({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", call}}),
         event({{"type", "response.completed"},
                {"response", {{"model", "m-1"}, {"usage", {{"input_tokens", 100}, {"output_tokens", 20}}}}}})});
    // The first stream reports its charge in the x-fish-charged header and the second in the
    // completed event's fish_charged field. The outcome adds them: 0.5 + 0.25 = 0.75.
    first.headers = {{"x-fish-charged", "0.5"}};
    FakeAnswer second = FakeAnswer::events(
        {event({{"type", "response.output_text.delta"}, {"delta", "Saved."}}),
         event({{"type", "response.completed"},
                {"fish_charged", 0.25},
                {"response", {{"usage", {{"input_tokens", 150}, {"output_tokens", 5}}}}}})});
    // Answered in order: a 401 that forces one refresh, the stream that calls the tool, and the
    // stream that follows the tool result.
    backend.answer_in_turn("POST", kResponses, {FakeAnswer::json(401, "{}"), first, second});

    const TurnOutcome outcome = run({{"user", "Hello"}, {"assistant", "Hi"}}, "Save this spot");
    ASSERT_TRUE(std::holds_alternative<TurnSuccess>(outcome.result)) << std::get<TurnFailure>(outcome.result).error;
    const TurnSuccess& success = std::get<TurnSuccess>(outcome.result);
    // The model name comes from the first completed event, because the second names none.
    EXPECT_EQ(success.model, "m-1");
    EXPECT_EQ(success.stop_reason, "completed");
    // Usage adds up across both streams: 100 + 150 = 250 input tokens and 20 + 5 = 25 output
    // tokens.
    EXPECT_EQ(success.usage.input_tokens, 250u);
    EXPECT_EQ(success.usage.output_tokens, 25u);
    EXPECT_FALSE(success.cancelled);
    EXPECT_EQ(outcome.fish_charged, 0.75);

    const auto sent = backend.requests_to(kResponses);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(*sent[1].header("Authorization"), "Bearer access-2");
    // Only the bearer token changes between the refused request and its retry.
    EXPECT_EQ(sent[0].body, sent[1].body) << "the same body is sent again after the refresh";
    const json body = json::parse(sent[1].body);
    EXPECT_EQ(body.at("model"), "assistant");
    EXPECT_EQ(body.at("stream"), true);
    EXPECT_EQ(body.at("turn_id"), "turn-1");
    EXPECT_EQ(body.at("tools").size(), 15u);
    const json& input = body.at("input");
    // The input holds the developer context first, then the history in order, then the question.
    ASSERT_EQ(input.size(), 4u);
    EXPECT_EQ(input[0].at("role"), "developer");
    EXPECT_TRUE(input[0].at("content").get<std::string>().starts_with(
        "Current context (UTC 2025-06-01 08:30; Vietnam and Thailand are UTC+7).\nInterface language: English (en)."));
    EXPECT_EQ(input[1], json({{"type", "message"}, {"role", "user"}, {"content", "Hello"}}));
    EXPECT_EQ(input[2], json({{"type", "message"}, {"role", "assistant"}, {"content", "Hi"}}));
    EXPECT_EQ(input[3], json({{"type", "message"}, {"role", "user"}, {"content", "Save this spot"}}));

    const json next = json::parse(sent[2].body).at("input");
    // The follow-up request keeps the four opening items and appends the model's call unchanged,
    // followed by its output, which mentions the saved spot.
    ASSERT_EQ(next.size(), 6u);
    EXPECT_EQ(next[4], call);
    EXPECT_EQ(next[5].at("type"), "function_call_output");
    EXPECT_EQ(next[5].at("call_id"), "call-1");
    EXPECT_NE(next[5].at("output").get<std::string>().find("Rạn Hòn Tre"), std::string::npos);

    // The tool really wrote to the spot store and marked the spot's source as ai. One
    // spots_changed event and one fish event per stream reached the app.
    auto book = list_spots(stores.spots);
    ASSERT_TRUE(book.ok());
    ASSERT_EQ(book->size(), 1u);
    EXPECT_EQ((*book)[0].source, "ai");
    EXPECT_EQ(app.events_of("spots_changed").size(), 1u);
    EXPECT_EQ(app.events_of("fish").size(), 2u);

    // The parts are the text before the call, the tool part in state ok, and the text after it.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].at("text"), "Saving it.");
    EXPECT_EQ(parts[1].at("type"), "tool");
    EXPECT_EQ(parts[1].at("state"), "ok");
    EXPECT_EQ(parts[2].at("text"), "Saved.");
}

TEST_F(AssistantTurnTest, SignedOutSendsNothing) {
    const TurnOutcome outcome = run({}, "Hello");
    ASSERT_TRUE(std::holds_alternative<TurnFailure>(outcome.result));
    // Signed out, the turn fails with the sign-in message before anything is sent.
    EXPECT_EQ(std::get<TurnFailure>(outcome.result).error, "Sign in to your Sondrel account to use the AI Assistant.");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AssistantTurnTest, ACancelBeforeTheTurnEndsItWithNothingSent) {
    sign_in(3600);
    // A cancel before the start ends the turn as a cancelled success, not a failure, with no
    // request sent and no charge.
    cancel.cancel();
    const TurnOutcome outcome = run({}, "Hello");
    ASSERT_TRUE(std::holds_alternative<TurnSuccess>(outcome.result));
    EXPECT_TRUE(std::get<TurnSuccess>(outcome.result).cancelled);
    EXPECT_TRUE(backend.requests_to(kResponses).empty());
    EXPECT_EQ(outcome.fish_charged, std::nullopt);
}

// Every tool the model is told of has a body, and no body lacks a description.
TEST(AssistantTools, EveryCatalogueToolHasABody) {
    // Names from the descriptions sent to the model and names of the runnable entries are sorted
    // and compared. A missing, extra or duplicated name on either side therefore fails the test.
    std::vector<std::string> described;
    for (const auto& tool : assistant_tool_list()) described.push_back(tool.at("name").get<std::string>());
    std::vector<std::string> bodies;
    for (const ToolEntry& entry : assistant_tools()) bodies.emplace_back(entry.name);
    std::sort(described.begin(), described.end());
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(described, bodies);
}

}  // namespace
}  // namespace sondrel::testing
