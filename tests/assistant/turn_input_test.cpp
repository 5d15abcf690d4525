// The input items a turn sends before the question (the conversation made
// to alternate, bounded), the tool list in the gateway's form, and the
// message parts the answer is built in.
#include "assistant/context/turn_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assistant/gateway/message_parts.hpp"
#include "assistant/turn/tool_catalogue.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Turns literal role/text pairs into RoleText views and passes them to history_items, so each case
// can be written inline.
std::vector<json> history(std::vector<std::pair<std::string, std::string>> messages) {
    std::vector<RoleText> views;
    for (const auto& [role, text] : messages) views.push_back(RoleText{role, text});
    return history_items(views);
}

// The expectations show how the history is shaped. A leading assistant message is dropped.
// Consecutive user messages join with a blank line, so "u1" and "u2" become "u1\n\nu2". Blank
// assistant text is skipped and other text is trimmed. A history with no assistant reply, or one
// that opens with a role such as "error", yields no items.
TEST(TurnInput, HistoryIsMadeToAlternateFromTheUser) {
    EXPECT_EQ(json(history({{"assistant", "a0"}, {"user", "u1"}, {"user", "u2"}, {"assistant", "a1"}, {"user", "u3"}})),
              json::parse(R"([{"content":"u1\n\nu2","role":"user","type":"message"},)"
                          R"({"content":"a1","role":"assistant","type":"message"}])"));
    EXPECT_EQ(json(history({{"user", "u1"}, {"assistant", "   "}, {"user", "u2"}, {"assistant", " a "}})),
              json::parse(R"([{"content":"u1\n\nu2","role":"user","type":"message"},)"
                          R"({"content":"a","role":"assistant","type":"message"}])"));
    EXPECT_TRUE(history({{"user", "a"}, {"user", "b"}}).empty());
    EXPECT_TRUE(history({{"error", "x"}, {"assistant", "y"}}).empty());
}

// Thirty alternating messages m0..m29 come back as 24 items starting at m6, so the oldest six are
// dropped. The last message, 9000 x's, is cut to 8000 characters plus an ellipsis.
TEST(TurnInput, HistoryIsBounded) {
    std::vector<std::pair<std::string, std::string>> messages;
    for (int i = 0; i < 30; ++i) messages.emplace_back(i % 2 == 0 ? "user" : "assistant", "m" + std::to_string(i));
    messages[29].second = std::string(9000, 'x');
    const std::vector<json> items = history(messages);
    ASSERT_EQ(items.size(), 24u);
    EXPECT_EQ(items.front().at("content"), "m6");
    EXPECT_EQ(items.back().at("content"), std::string(8000, 'x') + "…");
    // question_item cuts at the same 8000-character limit: 8001 q's become 8000 plus the ellipsis.
    EXPECT_EQ(question_item(std::string(8001, 'q')).at("content"), std::string(8000, 'q') + "…");
}

// gateway_tool_list reshapes each catalogue entry into a "function" object with name, parameters
// and description. The catalogue gives 15 entries. The first description is read back from the
// catalogue, so its text is not repeated in the test.
TEST(TurnInput, ToolListInTheGatewaysForm) {
    const json tools = gateway_tool_list(assistant_tool_list());
    ASSERT_EQ(tools.size(), 15u);
    EXPECT_EQ(tools[0].dump(),
              json::parse(R"({"type":"function","name":"get_own_vessel_position","parameters":{"type":"object",)"
                          R"("properties":{},"additionalProperties":false},"description":")" +
                          assistant_tool_list()[0].at("description").get<std::string>() + "\"}")
                  .dump());
    // An entry with only a name still gets all four keys, with the missing ones set to null. An
    // object instead of an array yields an empty array.
    EXPECT_EQ(gateway_tool_list(json::parse(R"([{"name":"x"}])")).dump(),
              R"([{"description":null,"name":"x","parameters":null,"type":"function"}])");
    EXPECT_EQ(gateway_tool_list(json::object()), json::array());
}

// A delta of the same type as the last part appends to it, so "a" then "b" gives "ab". A thinking
// delta opens a thinking part and sets thinking_started. The following text delta closes that
// part, records its "ms" and clears the flag.
TEST(MessageParts, PiecesJoinTheirPartAndThinkingIsTimed) {
    MessageParts parts;
    append_delta(parts, "text", "a");
    append_delta(parts, "text", "b");
    append_delta(parts, "thinking", "t");
    EXPECT_TRUE(parts.thinking_started);
    // The sleep guarantees at least 5 ms pass before the thinking part closes, so its "ms" can be
    // checked from below.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    append_delta(parts, "thinking", "");
    append_delta(parts, "text", "c");
    EXPECT_FALSE(parts.thinking_started);
    ASSERT_EQ(parts.parts.size(), 3u);
    EXPECT_EQ(parts.parts[0], json({{"type", "text"}, {"text", "ab"}}));
    EXPECT_EQ(parts.parts[1].at("text"), "t");
    EXPECT_GE(parts.parts[1].at("ms").get<std::uint64_t>(), 5u);
    EXPECT_EQ(parts.parts[2].at("text"), "c");

    append_delta(parts, "thinking", "again");
    // An artifact is wrapped as {"type":"artifact","artifact":...}. Adding it closes the open
    // thinking part, which then gets its "ms".
    add_artifact_part(parts, json{{"id", 1}});
    EXPECT_TRUE(parts.parts[3].contains("ms")) << "an artifact closes the thinking part";
    EXPECT_EQ(parts.parts[4], json({{"artifact", {{"id", 1}}}, {"type", "artifact"}}));
    finish_thinking_part(parts);  // nothing open: nothing changes
    EXPECT_EQ(parts.parts.size(), 5u);
}

// When the last text part holds a number instead of a string, the delta replaces it instead of
// being appended.
TEST(MessageParts, ATextPartWhoseTextIsNotAStringStartsAfresh) {
    MessageParts parts;
    parts.parts.push_back({{"type", "text"}, {"text", 5}});
    append_delta(parts, "text", "x");
    EXPECT_EQ(parts.parts[0].at("text"), "x");
}

}  // namespace
}  // namespace sondrel
