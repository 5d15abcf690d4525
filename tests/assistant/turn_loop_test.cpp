// The loop of a turn and the frame around tool calls, driven by stand-in
// gateway answers and stand-in tools: what the model is sent back, what the
// page and the message parts see, the sums, and how the turn ends.
#include "assistant/turn/turn_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "assistant/chat_command.hpp"
#include "assistant/recording_app.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// With nullopt the "arguments" key is left out entirely, which lets a test check a call that has
// no arguments at all.
json call_item(const std::string& id, const std::string& name, std::optional<std::string> arguments = "{}") {
    json item = {{"type", "function_call"}, {"call_id", id}, {"name", name}};
    if (arguments) item["arguments"] = *arguments;
    return item;
}

// Builds a gateway result from the given output items and stop reason; the stop reason defaults to
// "completed".
GatewayResult answer(std::vector<json> items, std::optional<std::string> stop = "completed") {
    GatewayResult result;
    result.output_items = std::move(items);
    result.stop_reason = std::move(stop);
    return result;
}

// The same as answer, plus a fish charge for this request.
GatewayResult charged(double fish, std::vector<json> items = {}) {
    GatewayResult result = answer(std::move(items));
    result.fish_charged = fish;
    return result;
}

// What the stand-in tools saw and do.
std::vector<std::string> g_tool_runs;
// When set, counting_tool cancels this flag during its second recorded run. g_tool_runs is shared
// by the tools here and holds each run in call order.
std::optional<CancelFlag> g_cancel_on_second;

ToolRun echo_tool(ToolCallScope&, const json& input) {
    g_tool_runs.push_back("echo " + input.dump());
    return ToolRun::success("echoed", {{"echo", input}});
}

ToolRun counting_tool(ToolCallScope&, const json&) {
    g_tool_runs.push_back("count");
    // The size is checked after the push, so the cancel fires inside the second count call, not
    // after it.
    if (g_tool_runs.size() == 2 && g_cancel_on_second) g_cancel_on_second->cancel();
    return ToolRun::success("counted", json{{"n", g_tool_runs.size()}});
}

ToolRun failing_spots(ToolCallScope&, const json& input) {
    // The failure text comes from the call's own "error" argument, so a test picks the text
    // through the arguments.
    return ToolRun::failure(input.value("error", std::string()));
}

ToolRun failing_chart(ToolCallScope&, const json&) { return ToolRun::failure("Lỗi: chart needs series"); }

// artifact_part and artifact_event carry the same value, so the artifact reaches both the message
// parts and the page. The table registers this function as "show_map".
ToolRun chart_tool(ToolCallScope&, const json&) {
    ToolRun run = ToolRun::success("Biểu đồ", {{"ok", true}});
    run.artifact_part = json{{"id", "c1"}, {"type", "chart"}};
    run.artifact_event = run.artifact_part;
    return run;
}

// A proposal gives an artifact part and a map action, but no artifact_event.
ToolRun proposal_tool(ToolCallScope&, const json&) {
    g_tool_runs.push_back("propose");
    ToolRun run = ToolRun::success("Đề xuất", {{"shown", true}});
    run.artifact_part = json{{"type", "proposal"}};
    run.map_action_event = json{{"type", "propose"}};
    return run;
}

// Maps the names the model may call to the functions above. The names match the tools that
// failure_summary knows, so its per-tool texts apply to the failures here.
const ToolEntry kStandIns[] = {
    {"echo", echo_tool},
    {"count", counting_tool},
    {"list_fishing_spots", failing_spots},
    {"show_chart", failing_chart},
    {"show_map", chart_tool},
    {"propose_map_view", proposal_tool},
};

class TurnLoopTest : public ::testing::Test {
protected:
    // Resets the globals so runs and the cancel hook do not leak between tests.
    void SetUp() override {
        g_tool_runs.clear();
        g_cancel_on_second.reset();
    }

    // Runs one turn. Each gateway request records its body and returns the next answer in the
    // list. The loop starts from a single developer message "ctx" and an empty tool list.
    TurnEnd run(std::vector<GatewayResult> answers, UiLanguage language = UiLanguage::english) {
        std::size_t next = 0;
        ToolCallScope scope{nullptr, parts, events, language};
        TurnLoop loop{scope,
                      cancel,
                      kStandIns,
                      [&](const json& body) {
                          bodies.push_back(body);
                          // Once the list is used up, the empty "completed" answer has no calls,
                          // which ends the turn.
                          return next < answers.size() ? answers[next++] : answer({});
                      },
                      {json{{"type", "message"}, {"role", "developer"}, {"content", "ctx"}}},
                      json::array(),
                      "turn-1"};
        return run_turn_loop(loop);
    }

    testing::RecordingApp app;
    // Every event sent through this object is tagged with request id "req-7", as the tool_end
    // check confirms.
    TurnEvents events{&app, "req-7"};
    MessageParts parts;
    CancelFlag cancel = new_cancel_flag();
    std::vector<json> bodies;
};

// The first body is exactly the seed input plus model "assistant", streaming, no tools and the
// turn id. The second input has 1 + 3 + 2 = 6 items: the seed, the answer's three items as given,
// then one function_call_output per call in call order. Each output is the tool result dumped as a
// string.
TEST_F(TurnLoopTest, OutputItemsAndToolResultsGoBackInOrder) {
    const json message = {{"type", "message"}, {"role", "assistant"}, {"content", "looking"}};
    const TurnEnd end = run({answer({message, call_item("c1", "echo", R"({"a":1})"), call_item("c2", "echo")}),
                             answer({{{"type", "message"}}})});
    EXPECT_FALSE(end.failure);
    EXPECT_FALSE(end.cancelled);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].dump(), R"({"input":[{"content":"ctx","role":"developer","type":"message"}],)"
                                R"("model":"assistant","stream":true,"tools":[],"turn_id":"turn-1"})");
    const json& input = bodies[1].at("input");
    ASSERT_EQ(input.size(), 6u);
    EXPECT_EQ(input[1], message);
    EXPECT_EQ(input[2].at("call_id"), "c1");
    EXPECT_EQ(input[3].at("call_id"), "c2");
    EXPECT_EQ(input[4].dump(), R"({"call_id":"c1","output":"{\"echo\":{\"a\":1}}","type":"function_call_output"})");
    EXPECT_EQ(input[5].at("call_id"), "c2");
    EXPECT_EQ(g_tool_runs, (std::vector<std::string>{R"(echo {"a":1})", "echo {}"}));

    // Each call becomes a "tool" part with its parsed input, state "ok" and summary. The assistant
    // message item is sent back to the model but adds no part.
    EXPECT_EQ(json(parts.parts).dump(),
              R"([{"id":"c1","input":{"a":1},"name":"echo","state":"ok","summary":"echoed","type":"tool"},)"
              R"({"id":"c2","input":{},"name":"echo","state":"ok","summary":"echoed","type":"tool"}])");
    const auto starts = app.events_of("tool_start");
    const auto ends = app.events_of("tool_end");
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(starts[0].at("input"), json({{"a", 1}}));
    EXPECT_EQ(ends[1].at("ok"), true);
    EXPECT_EQ(ends[1].at("request_id"), "req-7");
}

TEST_F(TurnLoopTest, ArgumentsThatAreNotAnObjectBecomeEmpty) {
    // The four calls have a missing arguments key, text that is not JSON, an array, and a deeply
    // nested array. None is an object, so every call reaches the tool as {} and reports {} in
    // tool_start.
    run({answer({call_item("a", "echo", std::nullopt), call_item("b", "echo", "not json"),
                 call_item("c", "echo", "[1,2]"), call_item("d", "echo", std::string(300, '[') + std::string(300, ']'))})});
    EXPECT_EQ(g_tool_runs, (std::vector<std::string>(4, "echo {}")));
    for (const json& start : app.events_of("tool_start")) EXPECT_EQ(start.at("input"), json::object());
}

TEST_F(TurnLoopTest, AnUnknownToolTellsTheModelAndShowsTheDefaultTitle) {
    // An unknown name runs nothing. The model receives an error naming the tool, tool_end reports
    // ok false with the generic summary in the chosen language, and the part's state is "error".
    run({answer({call_item("x", "get_weather")})}, UiLanguage::vietnamese);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].at("input").back().at("output"), R"({"error":"unknown tool get_weather"})");
    const auto ends = app.events_of("tool_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].at("ok"), false);
    EXPECT_EQ(ends[0].at("summary"), "Không thực hiện được bước này");
    EXPECT_EQ(parts.parts[0].at("state"), "error");
}

TEST_F(TurnLoopTest, OneProposalPerAnswer) {
    // The second proposal in the same answer is refused without running. It gets its own tool_end
    // with a fixed summary, and the model gets an error output. Only the first proposal's
    // map_action reaches the page. Its artifact sits right after its tool part.
    run({answer({call_item("p1", "propose_map_view"), call_item("p2", "propose_map_view")})});
    EXPECT_EQ(g_tool_runs, (std::vector<std::string>{"propose"})) << "the second never runs";
    const auto ends = app.events_of("tool_end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].at("summary"), "One suggestion per answer");
    EXPECT_EQ(bodies[1].at("input").back().at("output"),
              R"({"error":"only one proposal per answer: the first one is already shown"})");
    ASSERT_EQ(app.events_of("map_action").size(), 1u);
    EXPECT_EQ(app.events_of("map_action")[0].at("action"), json({{"type", "propose"}}));
    EXPECT_TRUE(app.events_of("artifact").empty()) << "a proposal sends no artifact event";
    EXPECT_EQ(parts.parts[1], json({{"artifact", {{"type", "proposal"}}}, {"type", "artifact"}}));
}

TEST_F(TurnLoopTest, ArtifactsJoinThePartsAndThePage) {
    // The run's artifact becomes the second part and is sent once as an artifact event with its
    // id.
    run({answer({call_item("m", "show_map")})});
    ASSERT_EQ(parts.parts.size(), 2u);
    EXPECT_EQ(parts.parts[1].at("type"), "artifact");
    ASSERT_EQ(app.events_of("artifact").size(), 1u);
    EXPECT_EQ(app.events_of("artifact")[0].at("artifact").at("id"), "c1");
}

// For list_fishing_spots the error text itself can be the summary, with whitespace runs collapsed
// to one space. Otherwise, including for blank text, a per-tool text in the chosen language is
// used. Simplified Chinese falls back to English for that tool. An unknown tool gets the generic
// text. kToolStoppedText always gives the localized "stopped" text, whatever the tool.
TEST(FailureSummary, DependsOnTheToolTheLanguageAndTheText) {
    struct Case {
        const char* tool;
        const char* error;
        UiLanguage language;
        const char* summary;
    };
    const Case cases[] = {
        {"list_fishing_spots", "Lỗi   đọc\nsổ", UiLanguage::vietnamese, "Lỗi đọc sổ"},
        {"list_fishing_spots", "database is locked", UiLanguage::vietnamese, "Không đọc được sổ ngư trường"},
        {"list_fishing_spots", "database is locked", UiLanguage::thai, "อ่านรายการแหล่งประมงไม่ได้"},
        {"list_fishing_spots", "database is locked", UiLanguage::english, "database is locked"},
        {"list_fishing_spots", "  \n ", UiLanguage::english, "Could not read the fishing grounds"},
        {"list_fishing_spots", "database is locked", UiLanguage::simplified_chinese, "Could not read the fishing grounds"},
        {"show_chart", "anything at all", UiLanguage::english, "Could not draw the chart"},
        {"show_map", "Lỗi bản đồ", UiLanguage::vietnamese, "Không vẽ được bản đồ"},
        {"propose_map_view", "bad ids", UiLanguage::english, "Could not make the suggestion"},
        {"nope", "whatever", UiLanguage::english, "This step could not be done"},
        // A call the cancel cut short, whatever the tool.
        {"get_fishing_conditions", kToolStoppedText.data(), UiLanguage::english, "Stopped"},
        {"get_zone_conditions", kToolStoppedText.data(), UiLanguage::vietnamese, "Đã dừng"},
        {"show_chart", kToolStoppedText.data(), UiLanguage::thai, "หยุดแล้ว"},
        {"nope", kToolStoppedText.data(), UiLanguage::traditional_chinese, "已停止"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_summary(c.tool, c.error, c.language), c.summary) << c.tool << " " << c.error;
    // "É" is two bytes in UTF-8. An expected size of its size plus 199 means the error is cut to
    // 200 characters without splitting É.
    const std::string long_error = "É" + std::string(300, 'x');
    EXPECT_EQ(failure_summary("app_guide", long_error, UiLanguage::vietnamese).size(), std::string("É").size() + 199);
}

TEST_F(TurnLoopTest, ToolFailuresGoToTheModelAndTheChip) {
    // The page shows the collapsed spots error and the fixed chart text, while the model still
    // receives the chart tool's raw error text.
    run({answer({call_item("s", "list_fishing_spots", R"({"error":"Sổ   bị khóa"})"), call_item("c", "show_chart")})},
        UiLanguage::vietnamese);
    const auto ends = app.events_of("tool_end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].at("summary"), "Sổ bị khóa");
    EXPECT_EQ(ends[1].at("summary"), "Không vẽ được biểu đồ");
    EXPECT_EQ(bodies[1].at("input").back().at("output"), R"({"error":"Lỗi: chart needs series"})");
}

TEST_F(TurnLoopTest, FishIsSummedAndRoundedAfterEachRequest) {
    // Charges of 0.5 and 0.25 are summed after each request. Each request sends a fish event with
    // the running total, 0.5 then 0.75. The balance is null because no result gave one.
    const TurnEnd end = run({charged(0.5, {call_item("a", "echo")}), charged(0.25)});
    EXPECT_EQ(end.fish_charged, 0.75);
    const auto fish = app.events_of("fish");
    ASSERT_EQ(fish.size(), 2u);
    EXPECT_EQ(fish[0].at("fish_charged"), 0.5);
    EXPECT_EQ(fish[1].at("fish_charged"), 0.75);
    EXPECT_TRUE(fish[1].at("fish_balance").is_null());
}

TEST_F(TurnLoopTest, HalfAFishCentIsRoundedAwayFromZero) {
    // Rounding to two decimals takes halves away from zero, so 0.125 gives 0.13 and -0.125 gives
    // -0.13. 0.125 is exact in binary, so this is a true half.
    EXPECT_EQ(run({charged(0.125)}).fish_charged, 0.13);
    EXPECT_EQ(round_fish(-0.125), -0.13);
}

TEST_F(TurnLoopTest, ABalanceAloneSendsAFishEventWithNothingCharged) {
    // A balance without a charge still sends a fish event, with charged 0. The turn's fish_charged
    // stays nullopt.
    GatewayResult result = answer({});
    result.fish_balance = 9.5;
    const TurnEnd end = run({result});
    EXPECT_EQ(end.fish_charged, std::nullopt);
    ASSERT_EQ(app.events_of("fish").size(), 1u);
    EXPECT_EQ(app.events_of("fish")[0].at("fish_charged"), 0);
    EXPECT_EQ(app.events_of("fish")[0].at("fish_balance"), 9.5);
}

TEST_F(TurnLoopTest, AFailureKeepsTheChargesBeforeIt) {
    // The second request fails with billing info. The turn ends with that failure, and its own
    // 0.25 charge is still added to the earlier 0.5.
    GatewayResult failure;
    failure.fish_charged = 0.25;
    failure.failure = GatewayFailure{"out of fish", BillingInfo{"fish_insufficient", std::nullopt}};
    const TurnEnd end = run({charged(0.5, {call_item("a", "echo")}), failure});
    ASSERT_TRUE(end.failure);
    EXPECT_EQ(end.failure->text, "out of fish");
    ASSERT_TRUE(end.failure->billing);
    EXPECT_EQ(end.fish_charged, 0.75);
    EXPECT_EQ(app.events_of("fish").size(), 2u) << "the failed request's charge is reported too";
}

TEST_F(TurnLoopTest, ACutOffAnswerGetsTheNotice) {
    // Stop reason max_output_tokens appends a localized notice as a text part and sends it as a
    // single text_delta.
    const TurnEnd end = run({answer({}, "max_output_tokens")}, UiLanguage::english);
    EXPECT_EQ(end.stop_reason, "max_output_tokens");
    ASSERT_EQ(parts.parts.size(), 1u);
    EXPECT_EQ(parts.parts[0].at("text"), "\n\n_(The answer was cut off because it was too long.)_");
    ASSERT_EQ(app.events_of("text_delta").size(), 1u);
}

TEST_F(TurnLoopTest, TheStopReasonIsTheLastRequestsEvenWhenItHasNone) {
    // The first request's max_output_tokens is overridden by the last request's nullopt, so no
    // notice is added and only the echo tool part remains.
    const TurnEnd end = run({answer({call_item("a", "echo")}, "max_output_tokens"), answer({}, std::nullopt)});
    EXPECT_EQ(end.stop_reason, std::nullopt);
    EXPECT_TRUE(parts.parts.size() == 1u) << "no notice";
}

TEST_F(TurnLoopTest, ACancelWhileTheSecondOfThreeToolsRuns) {
    // The cancel raised inside the second call does not stop the third call of the same answer. It
    // does stop any further request, and the turn ends cancelled.
    g_cancel_on_second = cancel;
    const TurnEnd end = run({answer({call_item("1", "count"), call_item("2", "count"), call_item("3", "count")}),
                             answer({})});
    EXPECT_TRUE(end.cancelled);
    EXPECT_EQ(g_tool_runs.size(), 3u) << "the third still runs";
    EXPECT_EQ(bodies.size(), 1u) << "no further request";
}

TEST_F(TurnLoopTest, ACancelledReadRunsNoCall) {
    // When the gateway read itself comes back cancelled, the calls in its output are never run.
    GatewayResult result = answer({call_item("1", "count")}, std::nullopt);
    result.cancelled = true;
    const TurnEnd end = run({result});
    EXPECT_TRUE(end.cancelled);
    EXPECT_TRUE(g_tool_runs.empty());
}

TEST_F(TurnLoopTest, ACancelBeforeTheFirstRequestSendsNothing) {
    // A cancel set before the loop starts sends no request, so the 1.0 charge in the answer is
    // never counted.
    cancel.cancel();
    const TurnEnd end = run({charged(1.0)});
    EXPECT_TRUE(end.cancelled);
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(end.fish_charged, std::nullopt);
}

TEST_F(TurnLoopTest, EightRequestsAtMost) {
    // Ten answers each carry a call. The loop sends eight requests and still runs the eighth
    // request's call. It reports that request's stop reason, "r7", without marking the turn
    // cancelled.
    std::vector<GatewayResult> answers;
    for (int i = 0; i < 10; ++i) answers.push_back(answer({call_item("c" + std::to_string(i), "echo")}, "r" + std::to_string(i)));
    const TurnEnd end = run(answers);
    EXPECT_EQ(bodies.size(), 8u);
    EXPECT_EQ(g_tool_runs.size(), 8u) << "the eighth request's calls run";
    EXPECT_EQ(end.stop_reason, "r7");
    EXPECT_FALSE(end.cancelled);
}

TEST_F(TurnLoopTest, UsageIsAddedAndTheLastModelKept) {
    // Token counts add up over requests, 10 + 5 input tokens. The model is the last one a request
    // named, so the second request's missing model keeps "m1".
    GatewayResult first = answer({call_item("a", "echo")});
    first.usage.input_tokens = 10;
    first.usage.thinking_tokens = 2;
    first.model = "m1";
    GatewayResult second = answer({});
    second.usage.input_tokens = 5;
    const TurnEnd end = run({first, second});
    EXPECT_EQ(end.usage.input_tokens, 15u);
    EXPECT_EQ(end.usage.thinking_tokens, 2u);
    EXPECT_EQ(end.model, "m1") << "a request without a model keeps the previous one";
}

}  // namespace
}  // namespace sondrel
