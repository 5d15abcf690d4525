// The chat command with the real turn against the fake gateway: what a
// question leaves in the chat store when its answer streams in whole, when
// the stream breaks off halfway (the question, the parts received and the
// error text), and when it is cancelled while the gateway or a data tool's
// server sends nothing; the cards the model's tools leave in the stored
// answer and send to the page; what a conversation deleted while a
// follow-up in it waits for the session leaves (nothing); and the guide a
// turn reads while the page replaces it.
#include "assistant/chat_command.hpp"
#include "assistant/turn/assistant_turn.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

#include "assistant/gateway_events.hpp"
#include "assistant/guide/set_guide_command.hpp"
#include "assistant/recording_app.hpp"
#include "chat_store/chat_test_support.hpp"
#include "lib/commands/chat_commands.hpp"
#include "lib/data_stores.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kRefresh = "/api/v1/auth/refresh";

json function_call(const std::string& id, const std::string& name, const json& arguments) {
    return {{"type", "function_call"}, {"call_id", id}, {"name", name}, {"arguments", arguments.dump()}};
}

// A gateway answer that asks for these calls, in this order.
FakeAnswer calling(const std::vector<json>& calls) {
    std::vector<std::string> events;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        events.push_back(sse_event(
            json{{"type", "response.output_item.done"}, {"output_index", i}, {"item", calls[i]}}.dump()));
    }
    events.push_back(kCompleted);
    return FakeAnswer::events(std::move(events));
}

// The output the model was sent for one call, parsed.
json tool_output(const RecordedRequest& request, const std::string& call_id) {
    const json input = json::parse(request.body).at("input");
    for (const json& item : input) {
        if (item.value("type", "") == "function_call_output" && item.value("call_id", "") == call_id) {
            return json::parse(item.at("output").get<std::string>());
        }
    }
    ADD_FAILURE() << "no output for " << call_id << " in " << input;
    return nullptr;
}

GuideArticle guide_article(std::string id, std::string title, std::string body) {
    return {std::move(id), "Alarms", std::move(title), "", std::move(body), ""};
}

class ChatTurnTest : public SessionFixture {
protected:
    ChatTurnTest() {
        auto stores = open_data_stores(folder.path().string(), system_clock_now());
        EXPECT_TRUE(stores) << stores.error();
        state = std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats);
        sign_in(3600);
    }

    // The question's ids end in `tag` (its conversation is "conv-{tag}").
    Result<nlohmann::ordered_json> ask(const std::string& message, const std::string& tag = "1",
                                       const std::string& language = "en") {
        ChatRequest request;
        request.request_id = "req-" + tag;
        request.conversation_id = "conv-" + tag;
        request.user_message_id = "u-" + tag;
        request.assistant_message_id = "a-" + tag;
        request.message = message;
        request.language = language;
        const TurnSetup setup{client, system_clock_now, assistant_tools()};
        return assistant_chat(app, *state, *auth, request,
                              [&setup](TurnContext& turn) { return run_assistant_turn(turn, setup); });
    }

    // The tool_end event of one call.
    json tool_end(const std::string& call_id) const {
        for (json& end : app.events_of("tool_end")) {
            if (end.value("id", "") == call_id) return end;
        }
        ADD_FAILURE() << "no tool_end for " << call_id;
        return nullptr;
    }

    std::vector<ChatMessage> stored(const std::string& conversation_id = "conv-1") {
        auto loaded = load_chat_messages(state->chats, conversation_id);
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

// The model called a tool, and the gateway took the next request and sends
// nothing: a cancel ends the turn, and the answer is stored and answered as
// cancelled, with the tool it ran. The client's limit lies beyond the
// test's wait, so that a cancel not seen until then fails the wait.
TEST_F(ChatTurnTest, ACancelWhileTheGatewaySendsNothingStoresTheAnswerAsCancelled) {
    client = gateway_test_client(2 * kWaitLimit);
    backend.answer_in_turn("POST", kResponses,
                           {calling({function_call("spots-1", "list_fishing_spots", json::object())}),
                            FakeAnswer::silence()});
    std::future<Result<nlohmann::ordered_json>> asked =
        std::async(std::launch::async, [this] { return ask("Which spots do I have?"); });
    EXPECT_TRUE(wait_until([this] { return backend.requests_to(kResponses).size() == 2; }));
    EXPECT_TRUE(assistant_cancel(state->running_requests, "req-1"));
    EXPECT_TRUE(ready_within(asked)) << "the turn went on after the cancel";
    const auto answered = asked.get();
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ((*answered)["message"]["meta"]["cancelled"], true);

    const auto messages = stored();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].role, "assistant");
    EXPECT_EQ(messages[1].meta["cancelled"], true);
    ASSERT_EQ(messages[1].parts.size(), 1u) << messages[1].parts.dump();
    EXPECT_EQ(messages[1].parts[0]["type"], "tool");
    EXPECT_EQ(messages[1].parts[0]["state"], "ok");
    EXPECT_TRUE(wait_until([this] { return backend.closed_while_silent() == 1; }))
        << "the gateway still holds the request";
}

// The model called a data tool, and the data server took its requests and
// sends nothing: a cancel ends the tool call within about a second, also
// when the tool runs several requests at once, and the turn then ends
// cancelled. The chip says the call was stopped, in the question's
// language, not that the server could not be reached. Every tool's limit
// (30 to 60 s) lies beyond the test's wait.
TEST_F(ChatTurnTest, ACancelDuringADataToolWhoseServerSendsNothingStopsTheCall) {
    const std::string zone = R"({"result":{"id":"z-7","name":"Gò","polygonGeoJson":)"
                             R"({"type":"Polygon","coordinates":[[[106,10],[107,10],[107,11],[106,10]]]}}})";
    struct Route {
        const char* method;
        const char* path;
    };
    struct Case {
        const char* tool;
        json arguments;
        std::vector<Route> silent;
        const char* language;
        const char* summary;
    };
    const Case cases[] = {
        {"get_fishing_conditions", {{"lat", 10.5}, {"lon", 107.2}},
         {{"GET", "/api/sondrel/species/point-summary"}}, "en", "Stopped"},
        {"get_fishing_closures", json::object(), {{"GET", "/api/sondrel/closures"}}, "vi", "Đã dừng"},
        {"list_fishing_zones", json::object(), {{"GET", "/api/v1/fishing-zones"}}, "th", "หยุดแล้ว"},
        {"get_zone_conditions", {{"zone_id", "z-9"}}, {{"GET", "/api/v1/fishing-zones/z-9"}}, "zh-CN", "已停止"},
        // The zone's requests, all at once.
        {"get_zone_conditions",
         {{"zone_id", "z-7"}, {"species_ids", {"ca_thu"}}},
         {{"POST", "/api/mobile-marine/fishing-zones/summary"},
          {"GET", "/api/sondrel/species/point-summary"},
          {"GET", "/api/sondrel/closures"},
          {"GET", "/api/ocean/ocean-currents/stats"},
          {"GET", "/api/ocean/fish-habitat-ca_thu/stats"}},
         "zh-TW", "已停止"},
    };
    backend.answer("GET", "/api/v1/fishing-zones/z-7", FakeAnswer::json(200, zone));
    int index = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(++index);
        const std::string call_id = "call-" + tag;
        for (const Route& route : c.silent) backend.answer(route.method, route.path, FakeAnswer::silence());
        backend.answer_in_turn("POST", kResponses, {calling({function_call(call_id, c.tool, c.arguments)})});
        const auto received = [&] {
            std::size_t count = 0;
            for (const Route& route : c.silent) count += backend.requests_to(route.path).size();
            return count;
        };
        const std::size_t received_before = received();
        const std::size_t closed_before = backend.closed_while_silent();
        const std::size_t asked_before = backend.requests_to(kResponses).size();

        std::future<Result<nlohmann::ordered_json>> asked =
            std::async(std::launch::async, [&] { return ask("Is it good here?", tag, c.language); });
        EXPECT_TRUE(wait_until([&] { return received() == received_before + c.silent.size(); })) << c.tool;
        EXPECT_TRUE(assistant_cancel(state->running_requests, "req-" + tag));
        ASSERT_TRUE(ready_within(asked)) << c.tool << ": the tool call went on after the cancel";
        const auto answered = asked.get();
        ASSERT_TRUE(answered) << answered.error();
        EXPECT_EQ((*answered)["message"]["meta"]["cancelled"], true) << c.tool;

        const json end = tool_end(call_id);
        EXPECT_EQ(end.value("ok", true), false) << c.tool;
        EXPECT_EQ(end.value("summary", ""), c.summary) << c.tool;
        const auto messages = stored("conv-" + tag);
        ASSERT_EQ(messages.size(), 2u) << c.tool;
        ASSERT_EQ(messages[1].parts.size(), 1u) << messages[1].parts.dump();
        EXPECT_EQ(messages[1].parts[0]["state"], "error") << c.tool;
        EXPECT_EQ(messages[1].parts[0]["summary"], c.summary) << c.tool;
        EXPECT_EQ(backend.requests_to(kResponses).size(), asked_before + 1) << c.tool << ": nothing more was asked";
        EXPECT_TRUE(wait_until([&] { return backend.closed_while_silent() == closed_before + c.silent.size(); }))
            << c.tool << ": the data server still holds a request";
    }
}

// A follow-up waits for a slow token refresh (a slow link, or the first
// question after the program sat idle) while the chats panel deletes its
// conversation, and the page stops the question, or has not yet: the
// question finds the conversation deleted and is refused. Nothing comes
// back under the id, neither the question nor a stopped answer, the page
// hears of no conversation, and the gateway is never asked.
TEST_F(ChatTurnTest, AConversationDeletedDuringTheSessionCheckStaysDeleted) {
    backend.answer("POST", kResponses, FakeAnswer::events({delta("Late answer"), kCompleted}));
    for (const bool stopped : {true, false}) {
        const std::string tag = stopped ? "stopped" : "going-on";
        const std::string conversation = "conv-" + tag;
        ChatMessage earlier;
        earlier.id = "earlier-" + tag;
        earlier.role = "user";
        earlier.text = "Wind tonight?";
        ASSERT_TRUE(start_conversation(state->chats, conversation, earlier.text, earlier));

        keychain->value = "refresh-1";
        sign_in(0);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        backend.on("POST", kRefresh, [released](const RecordedRequest&) {
            EXPECT_TRUE(ready_within(released)) << "the refresh waited to be let go";
            return token_answer("access-2", "refresh-2", kStartSeconds + 3600);
        });
        const std::size_t refreshes = backend.requests_to(kRefresh).size();
        std::future<Result<nlohmann::ordered_json>> asked =
            std::async(std::launch::async, [&] { return ask("And tomorrow?", tag); });
        EXPECT_TRUE(wait_until([&] { return backend.requests_to(kRefresh).size() == refreshes + 1; }))
            << tag << ": waited for the refresh to be taken";
        EXPECT_EQ(chat_delete(state->chats, conversation).value().dump(), "true") << tag;
        if (stopped) {
            EXPECT_TRUE(assistant_cancel(state->running_requests, "req-" + tag));
        }
        release.set_value();

        ASSERT_TRUE(ready_within(asked)) << tag << ": waited for the answer after the refresh";
        const auto answered = asked.get();
        ASSERT_FALSE(answered) << tag << ": " << answered->dump();
        // A stopped question may be ended by its stop before it reaches the
        // store; one that goes on is refused there.
        if (!stopped) {
            EXPECT_EQ(answered.error(), "conversation deleted");
        }
        EXPECT_EQ(rows_under(state->chats, conversation), 0) << tag;
        EXPECT_EQ(chat_list(state->chats, std::nullopt).value().dump(), "[]") << tag;
    }
    EXPECT_TRUE(app.payloads().empty());
    EXPECT_TRUE(backend.requests_to(kResponses).empty());
}

TEST_F(ChatTurnTest, AMapAndOneProposalAreStoredAndSentTheSecondProposalIsRefused) {
    const json proposal = {{"title", "Tuna grounds"},
                           {"reason", "Warm water along the shelf"},
                           {"center", {{"lat", 12.2}, {"lon", 109.3}, {"zoom", 9}}}};
    backend.answer_in_turn(
        "POST", kResponses,
        {calling({function_call("map-1", "show_map",
                                {{"title", "Hòn Tre"},
                                 {"points", json::array({{{"lat", 12.21}, {"lon", 109.33}, {"kind", "spot"}}})}}),
                  function_call("prop-1", "propose_map_view", proposal),
                  function_call("prop-2", "propose_map_view", proposal)}),
         FakeAnswer::events({delta("Here is the map and a suggestion."), kCompleted})});

    auto answered = ask("Where is the tuna?");
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ((*answered)["message"]["text"], "Here is the map and a suggestion.");

    const auto messages = stored();
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_EQ(messages[1].role, "assistant");
    std::vector<json> cards;
    for (const auto& part : messages[1].parts) {
        if (part.at("type") == "artifact") cards.push_back(json(part.at("artifact")));
    }
    ASSERT_EQ(cards.size(), 2u) << messages[1].parts.dump();
    EXPECT_EQ(cards[0].at("type"), "map");
    EXPECT_EQ(cards[0].at("points").size(), 1u);
    EXPECT_EQ(cards[1].at("type"), "proposal");
    EXPECT_EQ(cards[1].at("title"), "Tuna grounds");

    const auto artifacts = app.events_of("artifact");
    ASSERT_EQ(artifacts.size(), 1u) << "a proposal sends no artifact event";
    EXPECT_EQ(artifacts[0].at("artifact"), cards[0]);
    const auto actions = app.events_of("map_action");
    ASSERT_EQ(actions.size(), 1u) << "the refused proposal sends nothing";
    EXPECT_EQ(actions[0].at("action").at("type"), "propose");
    EXPECT_EQ(actions[0].at("action").at("id"), cards[1].at("id"));

    const auto sent = backend.requests_to(kResponses);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(tool_output(sent[1], "prop-1").at("proposal_id"), cards[1].at("id"));
    EXPECT_EQ(tool_output(sent[1], "prop-2"),
              json({{"error", "only one proposal per answer: the first one is already shown"}}));

    EXPECT_EQ(tool_end("map-1").at("ok"), true);
    EXPECT_EQ(tool_end("prop-1").at("ok"), true);
    const json refused = tool_end("prop-2");
    EXPECT_EQ(refused.at("ok"), false);
    EXPECT_EQ(refused.at("summary"), "One suggestion per answer");
    const auto& last_tool = messages[1].parts[messages[1].parts.size() - 2];
    EXPECT_EQ(last_tool.at("id"), "prop-2");
    EXPECT_EQ(last_tool.at("state"), "error");
    EXPECT_EQ(last_tool.at("summary"), "One suggestion per answer");
}

// The guide tool through a whole turn, with the page changing the guide
// while the first gateway request is on its way: what the model is sent.
class GuideTurnTest : public ChatTurnTest {
protected:
    json guide_output_after(const std::function<void()>& change_guide) {
        auto set = assistant_set_guide(state->guide, "en",
                                       {guide_article("anchor-alarm", "Anchor alarm",
                                                      "The anchor alarm sounds when the vessel drifts.")});
        EXPECT_TRUE(set) << set.error();
        backend.on("POST", kResponses, [this, change_guide](const RecordedRequest&) {
            if (requests_seen++ > 0) return FakeAnswer::events({delta("Open the alarm panel."), kCompleted});
            change_guide();
            return calling({function_call("guide-1", "app_guide", {{"query", "anchor alarm"}})});
        });
        auto answered = ask("How does the anchor alarm work?");
        EXPECT_TRUE(answered) << answered.error();
        EXPECT_EQ(tool_end("guide-1").at("summary"), "Guide: Anchor alarm");
        const auto sent = backend.requests_to(kResponses);
        if (sent.size() != 2) {
            ADD_FAILURE() << sent.size() << " gateway requests";
            return nullptr;
        }
        return tool_output(sent[1], "guide-1");
    }

    GuideSnapshot guide_now() {
        auto slot = state->guide.lock();
        EXPECT_TRUE(slot);
        return slot ? snapshot_guide(std::move(*slot)) : nullptr;
    }

    std::atomic<int> requests_seen{0};
};

TEST_F(GuideTurnTest, AGuideReplacedDuringTheTurnIsNotTheOneRead) {
    const json output = guide_output_after([this] {
        auto set = assistant_set_guide(state->guide, "vi",
                                       {guide_article("alarm-new", "Anchor alarm (new)",
                                                      "Anchor alarm anchor alarm anchor alarm.")});
        EXPECT_TRUE(set) << set.error();
    });
    ASSERT_TRUE(output.is_object()) << output;
    EXPECT_EQ(output.at("language"), "en");
    ASSERT_EQ(output.at("matches").size(), 1u) << output;
    EXPECT_EQ(output.at("matches")[0].at("id"), "anchor-alarm");
    EXPECT_EQ(output.at("matches")[0].at("body"), "The anchor alarm sounds when the vessel drifts.");

    const GuideSnapshot current = guide_now();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->articles.at(0).id, "alarm-new") << "the slot itself was replaced";
}

TEST_F(GuideTurnTest, AGuideEmptiedDuringTheTurnIsStillRead) {
    const json output = guide_output_after([this] {
        auto slot = state->guide.lock();
        ASSERT_TRUE(slot);
        (*slot)->reset();
    });
    ASSERT_TRUE(output.is_object()) << output;
    ASSERT_EQ(output.at("matches").size(), 1u) << output;
    EXPECT_EQ(output.at("matches")[0].at("id"), "anchor-alarm");
    EXPECT_FALSE(guide_now());
}

}  // namespace
}  // namespace sondrel::testing
