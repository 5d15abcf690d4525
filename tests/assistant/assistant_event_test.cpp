// The payloads of "assistant-event" as the page receives them: exact texts,
// keys in their order, and a delivery that fails without the sender noticing.
#include "assistant/turn/assistant_event.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dispatch/fake_app.hpp"

namespace sondrel {
namespace {

namespace ev = assistant_events;

// dump() with no indent writes compact JSON with no spaces, so each expected text below must match
// byte for byte.
std::string text_of(const AssistantEvent& event) { return assistant_event_payload(event).dump(); }

TEST(AssistantEvents, EveryKindInItsKeyOrder) {
    const nlohmann::json input = {{"zeta", 1}, {"alpha", 2}};  // a JSON value: its keys in byte order
    // ordered_json keeps keys in insertion order, so the expected text of this action has type
    // before center.
    nlohmann::ordered_json action = nlohmann::ordered_json::object();
    action["type"] = "fly_to";
    action["center"] = {106.5, 10.25};
    struct Case {
        AssistantEvent event;
        const char* text;
    };
    // Each case pins one kind. kind comes first, then request_id, then that kind's fields in a
    // fixed order. An empty TextDelta still carries its text key. An absent optional and a
    // non-finite number such as infinity or NaN both come out as null, while 12.0 keeps its
    // decimal point.
    const Case cases[] = {
        {{"r1", ev::Conversation{"c1", "Bãi đá"}},
         R"({"kind":"conversation","request_id":"r1","conversation_id":"c1","title":"Bãi đá"})"},
        {{"r1", ev::ThinkingDelta{"hmm"}}, R"({"kind":"thinking_delta","request_id":"r1","text":"hmm"})"},
        {{"r1", ev::TextDelta{""}}, R"({"kind":"text_delta","request_id":"r1","text":""})"},
        {{"r1", ev::ToolStart{"call_1", "get_vessels", input}},
         R"({"kind":"tool_start","request_id":"r1","id":"call_1","name":"get_vessels","input":{"alpha":2,"zeta":1}})"},
        {{"r1", ev::ToolEnd{"call_1", "get_vessels", true, "3 vessels"}},
         R"({"kind":"tool_end","request_id":"r1","id":"call_1","name":"get_vessels","ok":true,"summary":"3 vessels"})"},
        {{"r1", ev::Artifact{nlohmann::json::array({1, 2})}}, R"({"kind":"artifact","request_id":"r1","artifact":[1,2]})"},
        {{"r1", ev::MapAction{action}},
         R"({"kind":"map_action","request_id":"r1","action":{"type":"fly_to","center":[106.5,10.25]}})"},
        {{"r1", ev::SpotsChanged{}}, R"({"kind":"spots_changed","request_id":"r1"})"},
        {{"r1", ev::Fish{0.25, std::nullopt}},
         R"({"kind":"fish","request_id":"r1","fish_charged":0.25,"fish_balance":null})"},
        {{"r1", ev::Fish{std::numeric_limits<double>::infinity(), std::nan("")}},
         R"({"kind":"fish","request_id":"r1","fish_charged":null,"fish_balance":null})"},
        {{"r1", ev::Fish{0.1, 12.0}}, R"({"kind":"fish","request_id":"r1","fish_charged":0.1,"fish_balance":12.0})"},
        {{"r1", ev::Billing{"fish_insufficient", std::nullopt, std::nullopt}},
         R"({"kind":"billing","request_id":"r1","code":"fish_insufficient","feature":null,"fish_balance":null})"},
        {{"r1", ev::Billing{"plan_feature_required", "assistant", 3.5}},
         R"({"kind":"billing","request_id":"r1","code":"plan_feature_required","feature":"assistant","fish_balance":3.5})"},
    };
    // Comparing whole texts, rather than parsed values, is what checks the key order.
    for (const Case& c : cases) EXPECT_EQ(text_of(c.event), c.text);
}

// Quotes, backslashes, line breaks and non-ASCII letters come back unchanged
// once the page has parsed the payload.
TEST(AssistantEvents, TextDeltasSurviveTheRoundTrip) {
    // The delta mixes a quote, a backslash, a newline, a tab, multi-byte UTF-8 letters, an emoji
    // and the control byte 0x01.
    const std::string delta = "He said \"go\\stop\"\n\tCá ngừ 🐟 \x01";
    const std::string text = text_of({"r\"1", ev::TextDelta{delta}});
    EXPECT_EQ(text, "{\"kind\":\"text_delta\",\"request_id\":\"r\\\"1\",\"text\":"
                    "\"He said \\\"go\\\\stop\\\"\\n\\tCá ngừ 🐟 \\u0001\"}");
    // Parsing the text back shows that the escapes undo cleanly, including the quote inside
    // request_id.
    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed["text"], delta);
    EXPECT_EQ(parsed["request_id"], "r\"1");
}

TEST(AssistantEvents, SentAsTheAssistantEvent) {
    testing::FakeApp app;
    // The one recorded emission must carry the name assistant-event and the same compact text that
    // text_of would give.
    emit_assistant_event(app, {"r1", ev::SpotsChanged{}});
    const auto sent = app.events();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].name, "assistant-event");
    EXPECT_EQ(sent[0].payload, R"({"kind":"spots_changed","request_id":"r1"})");
}

TEST(AssistantEvents, AFailedDeliveryIsDropped) {
    testing::FakeApp app;
    // With emit_throws set, the call must still return without an exception and leave no recorded
    // event.
    app.emit_throws = true;
    EXPECT_NO_THROW(emit_assistant_event(app, {"r1", ev::TextDelta{"x"}}));
    EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace sondrel
