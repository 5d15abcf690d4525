/*
 * Checks the chat commands against a store seeded through ChatStoreTest: listing with a LIKE
 * search, fetching one conversation, renaming, deleting and truncating. SetUp creates three
 * conversations 10 ms apart, and their updatedAt times (250, 260 and 270 ms past the hour) fix the
 * newest-first list order. Answers are compared as dumped JSON, so field order and exact texts are
 * part of what each test checks.
 */
#include "lib/commands/chat_commands.hpp"

#include "chat_store/chat_test_support.hpp"

namespace sondrel {
namespace {

using std::chrono::milliseconds;

// The ids of the listed conversations, in order, e.g. "c3 c1".
std::string listed_ids(const Result<nlohmann::ordered_json>& listed) {
    // A failed listing is recorded as a test failure and yields "error", which no expected id
    // string equals.
    EXPECT_TRUE(listed.ok()) << listed.error();
    if (!listed) return "error";
    std::string ids;
    // Joins the ids with single spaces, so an empty listing gives the empty string.
    for (const auto& row : *listed) ids += (ids.empty() ? "" : " ") + row["id"].get<std::string>();
    return ids;
}

class ChatCommandsTest : public ChatStoreTest {
protected:
    // Three conversations, updated in the order tuna, price, weather.
    void SetUp() override {
        ChatStoreTest::SetUp();
        // tuna is started at the clock's first time; each advance moves the store clock, so price
        // and weather follow 10 ms and 20 ms later.
        start("tuna", "Where do we fish?");
        append("tuna", "t1", "user", "Where do we fish?");
        append("tuna", "t2", "assistant", "Yellowfin Tuna run near the shelf edge.");
        advance(milliseconds(10));
        start("price", "Giá cá hôm nay giảm 50 nghìn");
        append("price", "p1", "user", "Giá cá hôm nay?");
        // An error-role message, which the preview has to skip but the search still reaches.
        append("price", "p2", "error", "no answer");
        advance(milliseconds(10));
        start("weather", "Gió mùa đông bắc");
    }
};

TEST_F(ChatCommandsTest, ListSearchesTitlesAndMessageTextWithLike) {
    struct Case {
        std::optional<std::string> query;
        std::string ids;
    };
    // A null, blank or empty query lists everything. Otherwise the query is trimmed and used as a
    // LIKE pattern, so % and _ keep their wildcard meaning and only ASCII letters fold case.
    const Case cases[] = {
        {std::nullopt, "weather price tuna"},
        {"  ", "weather price tuna"},
        {"", "weather price tuna"},
        {"TUNA", "tuna"},                 // message text, ASCII case ignored
        {" shelf ", "tuna"},              // the query is trimmed
        {"50%", "price"},                 // "%" is a wildcard: anything after 50
        {"g_á", "price"},                 // "_" matches one character
        {"GIÁ", ""},                      // non-ASCII letters compare exactly
        {"giá", "price"},
        {"no answer", "price"},           // error messages are searched too
        {"mùa", "weather"},
        {"nothing like this", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listed_ids(chat_list(store(), c.query)), c.ids) << c.query.value_or("(none)");
    }
}

TEST_F(ChatCommandsTest, ListRowsCountEveryMessageAndPreviewTheNewestQuestionOrAnswer) {
    // Ten more milliseconds put tuna's update at 280 ms, ahead of weather at 270, so tuna moves to
    // the top.
    advance(milliseconds(10));
    append("tuna", "t3", "user", "And tomorrow?");
    append("tuna", "t4", "assistant", std::string(200, 'x'));
    auto listed = chat_list(store(), std::nullopt);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 3u);
    // The 200-character answer is previewed as its first 160 characters with no ellipsis, and
    // messageCount counts all four messages.
    EXPECT_EQ((*listed)[0].dump(),
              R"({"id":"tuna","title":"Where do we fish?","createdAt":"2026-05-04T06:00:00.250Z",)"
              R"("updatedAt":"2026-05-04T06:00:00.280Z","messageCount":4,"preview":")" +
                  std::string(160, 'x') + R"("})");
    // With no messages, messageCount is 0 and preview is null rather than an empty string.
    EXPECT_EQ((*listed)[1].dump(),
              R"({"id":"weather","title":"Gió mùa đông bắc","createdAt":"2026-05-04T06:00:00.270Z",)"
              R"("updatedAt":"2026-05-04T06:00:00.270Z","messageCount":0,"preview":null})");
    // The error that ended the price question is not what it said.
    EXPECT_EQ((*listed)[2]["preview"], "Giá cá hôm nay?");
}

TEST_F(ChatCommandsTest, ListStopsAt500Conversations) {
    // Inserts 600 conversations directly, all updated before the seeded three, so the 500-row cap
    // has to drop bulk rows while weather stays first.
    execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO chat_conversations (id, title, created_at, updated_at) "
        "SELECT 'bulk' || i, 'bulk', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z' FROM n;");
    auto listed = chat_list(store(), std::nullopt);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->size(), 500u);
    EXPECT_EQ((*listed)[0]["id"], "weather");
}

TEST_F(ChatCommandsTest, GetAnswersTheConversationWithItsMessagesOrNull) {
    auto missing = chat_get(store(), "nowhere");
    ASSERT_TRUE(missing.ok());
    // An unknown id is not an error: the answer is JSON null.
    EXPECT_EQ(missing->dump(), "null");
    auto got = chat_get(store(), "price");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->dump(),
              R"({"conversation":{"id":"price","title":"Giá cá hôm nay giảm 50 nghìn",)"
              R"("createdAt":"2026-05-04T06:00:00.260Z","updatedAt":"2026-05-04T06:00:00.260Z"},)"
              R"("messages":[{"id":"p1","role":"user","text":"Giá cá hôm nay?","parts":[],"meta":{},)"
              R"("createdAt":"2026-05-04T06:00:00.260Z"},{"id":"p2","role":"error","text":"no answer",)"
              R"("parts":[],"meta":{},"createdAt":"2026-05-04T06:00:00.260Z"}]})");
}

TEST_F(ChatCommandsTest, RenameKeepsTheFirstLineAndNeverTouchesTheTime) {
    // The clock moves 100 ms first, so a rename that touched updatedAt would show 350 ms instead
    // of the expected 250.
    advance(milliseconds(100));
    struct Case {
        std::string title;
        std::string stored;  // empty: refused with "empty title"
    };
    // Only the first line with text is kept, without its surrounding spaces. 90 characters become
    // the first 80 plus an ellipsis, and whitespace alone is refused.
    const Case cases[] = {
        {"\n  Chuyến đi tháng Năm  \nghi chú", "Chuyến đi tháng Năm"},
        {std::string(90, 'r'), std::string(80, 'r') + "…"},
        {" \t\n  ", ""},
    };
    for (const auto& c : cases) {
        auto renamed = chat_rename(store(), "tuna", c.title);
        if (c.stored.empty()) {
            ASSERT_FALSE(renamed.ok());
            EXPECT_EQ(renamed.error(), "empty title");
            continue;
        }
        ASSERT_TRUE(renamed.ok()) << renamed.error();
        EXPECT_EQ(renamed->dump(), "null");
        auto got = chat_get(store(), "tuna");
        EXPECT_EQ((*got)["conversation"]["title"], c.stored);
        EXPECT_EQ((*got)["conversation"]["updatedAt"], "2026-05-04T06:00:00.250Z");
    }
    // Renaming an unknown conversation answers null rather than failing.
    EXPECT_EQ(chat_rename(store(), "nowhere", "x")->dump(), "null");
}

TEST_F(ChatCommandsTest, DeleteRemovesTheMessagesAndAnswersFalseTheSecondTime) {
    EXPECT_EQ(chat_delete(store(), "tuna")->dump(), "true");
    EXPECT_EQ(chat_get(store(), "tuna")->dump(), "null");
    EXPECT_EQ(listed_ids(chat_list(store(), "Yellowfin")), "");
    {
        // Counts rows straight in chat_messages, to show the delete removed the messages and not
        // only the conversation.
        auto db = lock_chat_store(store());
        ASSERT_TRUE(db.ok());
        auto rows = db->db().prepare("SELECT COUNT(*) FROM chat_messages WHERE conversation_id = 'tuna'");
        ASSERT_TRUE(rows.ok() && *rows->step());
        EXPECT_EQ(*rows->column_int64(0), 0);
    }
    // A second delete of the same id answers false, not an error.
    EXPECT_EQ(chat_delete(store(), "tuna")->dump(), "false");
}

TEST_F(ChatCommandsTest, TruncateCutsBackAndTheNextAppendContinues) {
    start("trip", "plan");
    for (const char* id : {"a", "b", "c"}) append("trip", id, "user", id);
    // Cutting at b removes b and every later message (c here) and answers the number removed, 2.
    auto cut = chat_truncate(store(), "trip", "b");
    ASSERT_TRUE(cut.ok()) << cut.error();
    EXPECT_EQ(cut->dump(), "2");
    const ChatMessage next = append("trip", "d", "assistant", "d");
    auto got = chat_get(store(), "trip");
    ASSERT_TRUE(got.ok());
    ASSERT_EQ((*got)["messages"].size(), 2u);
    EXPECT_EQ((*got)["messages"][0]["id"], "a");
    EXPECT_EQ((*got)["messages"][1]["id"], "d");
    auto db = lock_chat_store(store());
    ASSERT_TRUE(db.ok());
    // d is stored with seq 2, right after the one remaining message, so numbering continues from
    // what is left rather than past the removed rows.
    auto seq = db->db().prepare("SELECT seq FROM chat_messages WHERE id = 'd'");
    ASSERT_TRUE(seq.ok() && *seq->step());
    EXPECT_EQ(*seq->column_int64(0), 2);
}

TEST_F(ChatCommandsTest, TruncateRefusesMessagesOutsideTheConversation) {
    const std::pair<const char*, const char*> cases[] = {
        {"tuna", "nowhere"},  // no such message
        {"tuna", "p1"},       // a message of another conversation
        {"nowhere", "t1"},    // no such conversation
    };
    // Every case fails with the same text, whether the message, the conversation or their pairing
    // is wrong, and tuna keeps both of its messages.
    for (const auto& [conversation, message] : cases) {
        auto cut = chat_truncate(store(), conversation, message);
        ASSERT_FALSE(cut.ok());
        EXPECT_EQ(cut.error(), "message not found");
    }
    EXPECT_EQ((*chat_get(store(), "tuna"))["messages"].size(), 2u);
}

}  // namespace
}  // namespace sondrel
