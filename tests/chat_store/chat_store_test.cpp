#include "store/chat_store.hpp"

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "assistant/chat_json.hpp"
#include "chat_store/chat_test_support.hpp"
#include "store/chat_conversations.hpp"
#include "support/refusing_trigger.hpp"
#include "support/wait_until.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace sondrel {
namespace {

TEST(ConversationTitle, TakesTheFirstNonBlankLineTrimmedAndCut) {
    struct Case {
        std::string text;
        std::string title;
    };
    const Case cases[] = {
        {"Where is the tuna?", "Where is the tuna?"},
        {"\n   \n  Cá ngừ ở đâu?  \nsecond line", "Cá ngừ ở đâu?"},
        {"\r\n\t\r\n  first \r\nsecond", "first"},
        {"no line feed at the end", "no line feed at the end"},
        {std::string(100, 'a'), std::string(80, 'a') + "…"},
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(81, 'a') + "\nshort", std::string(80, 'a') + "…"},
        {repeat("ệ", 85), repeat("ệ", 80) + "…"},  // characters, not bytes
        {"   \n\t\n \u3000 ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(conversation_title(c.text), c.title) << c.text;
}

TEST(ChatIds, OneToEightyLettersDigitsHyphensOrUnderscores) {
    const std::pair<std::string, bool> cases[] = {
        {std::string(80, 'a'), true}, {std::string(81, 'a'), false}, {"", false},
        {"a/b", false},               {"a.b", false},                 {"a b", false},
        {"conv-1_X", true},           {"-", true},                    {"_", true},
        {"ngư", false},               {"a\nb", false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(is_valid_chat_id(id), valid) << id;
}

TEST_F(ChatStoreTest, StartsAConversationTitledAfterItsFirstMessage) {
    auto created = create_conversation(store(), "c1", "\n  Hỏi về ngư trường  \nchi tiết");
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(conversation_info_to_json(*created).dump(),
              R"({"id":"c1","title":"Hỏi về ngư trường","createdAt":"2026-05-04T06:00:00.250Z",)"
              R"("updatedAt":"2026-05-04T06:00:00.250Z"})");

    EXPECT_EQ(create_conversation(store(), "c/1", "x").error(), "invalid id");
    auto again = create_conversation(store(), "c1", "x");
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("UNIQUE constraint failed"), std::string::npos) << again.error();
}

TEST_F(ChatStoreTest, AppendsAtTheNextPositionAndTouchesTheConversation) {
    start("c1", "hello");
    advance(std::chrono::milliseconds(5));
    const ChatMessage first = append("c1", "m1", "user", "hello");
    advance(std::chrono::milliseconds(5));
    append("c1", "m2", "assistant", "hi");
    append("c1", "m3", "error", "oops");
    EXPECT_EQ(first.created_at, "2026-05-04T06:00:00.255Z");

    auto db = lock_chat_store(store());
    ASSERT_TRUE(db.ok());
    auto rows = db->db().prepare("SELECT id, seq FROM chat_messages ORDER BY seq");
    ASSERT_TRUE(rows.ok());
    std::string positions;
    while (*rows->step()) positions += *rows->column_text(0) + "=" + std::to_string(*rows->column_int64(1)) + " ";
    EXPECT_EQ(positions, "m1=1 m2=2 m3=3 ");
    auto touched = db->db().prepare("SELECT created_at, updated_at FROM chat_conversations WHERE id = 'c1'");
    ASSERT_TRUE(touched.ok() && *touched->step());
    EXPECT_EQ(*touched->column_text(0), "2026-05-04T06:00:00.250Z");
    EXPECT_EQ(*touched->column_text(1), "2026-05-04T06:00:00.260Z");
}

TEST_F(ChatStoreTest, RefusesBadAppends) {
    start("c1", "hello");
    append("c1", "m1", "user", "hello");
    struct Case {
        std::string conversation;
        std::string id;
        std::string role;
        std::string error_part;  // the error, or a part of SQLite's text
    };
    const Case cases[] = {
        {"c1", "m 2", "user", "invalid id"},
        {"c1", std::string(81, 'm'), "user", "invalid id"},
        {"c1", "m2", "system", "invalid role system"},
        {"c1", "m2", "User", "invalid role User"},
        {"nowhere", "m2", "user", "FOREIGN KEY constraint failed"},
        {"c1", "m1", "user", "UNIQUE constraint failed"},
    };
    for (const auto& c : cases) {
        ChatMessage message;
        message.id = c.id;
        message.role = c.role;
        message.text = "x";
        auto stored = append_chat_message(store(), c.conversation, message);
        ASSERT_FALSE(stored.ok()) << c.id << " " << c.role;
        EXPECT_NE(stored.error().find(c.error_part), std::string::npos) << stored.error();
    }
    auto loaded = load_chat_messages(store(), "c1");
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    EXPECT_EQ((*loaded)->messages.size(), 1u);
}

TEST_F(ChatStoreTest, AppendReturnsPartsAndMetaAsStored) {
    start("c1", "hello");
    struct Case {
        const char* id;
        nlohmann::ordered_json parts;
        nlohmann::ordered_json meta;
        const char* stored_parts;
        const char* stored_meta;
    };
    const Case cases[] = {
        {"as-given", nlohmann::ordered_json::parse(R"([{"type":"text","text":"Cá"},1.5])"),
         nlohmann::ordered_json::parse(R"({"z":1,"a":[true,null]})"), R"([{"type":"text","text":"Cá"},1.5])",
         R"({"z":1,"a":[true,null]})"},
        {"parts-object", nlohmann::ordered_json::parse(R"({"type":"text"})"), nlohmann::ordered_json::object(),
         "[]", "{}"},
        {"meta-array", nlohmann::ordered_json::array(), nlohmann::ordered_json::parse("[1,2]"), "[]", "{}"},
        {"both-null", nullptr, nullptr, "[]", "{}"},
    };
    for (const auto& c : cases) {
        ChatMessage message;
        message.id = c.id;
        message.role = "assistant";
        message.text = "t";
        message.parts = c.parts;
        message.meta = c.meta;
        message.created_at = "ignored";
        auto stored = append_chat_message(store(), "c1", message);
        ASSERT_TRUE(stored.ok()) << stored.error();
        // The answer and a later read agree with what the database holds.
        EXPECT_EQ(stored->parts.dump(), c.stored_parts) << c.id;
        EXPECT_EQ(stored->meta.dump(), c.stored_meta) << c.id;
        EXPECT_EQ(stored->created_at, "2026-05-04T06:00:00.250Z");
        auto db = lock_chat_store(store());
        ASSERT_TRUE(db.ok());
        auto row = db->db().prepare("SELECT parts, meta FROM chat_messages WHERE id = ?1");
        ASSERT_TRUE(row.ok() && row->bind(1, c.id).ok() && *row->step());
        EXPECT_EQ(*row->column_text(0), c.stored_parts);
        EXPECT_EQ(*row->column_text(1), c.stored_meta);
    }
    auto loaded = load_chat_messages(store(), "c1");
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    ASSERT_EQ((*loaded)->messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*loaded)->messages[i].parts.dump(), cases[i].stored_parts);
        EXPECT_EQ((*loaded)->messages[i].meta.dump(), cases[i].stored_meta);
    }
}

TEST_F(ChatStoreTest, LoadsMessagesOldestFirstAndReadsDamagedJsonAsEmpty) {
    EXPECT_FALSE(load_chat_messages(store(), "missing")->has_value());
    start("c1", "hello");
    for (const char* id : {"m1", "m2", "m3"}) append("c1", id, "user", id);
    execute("UPDATE chat_messages SET parts = 'not json', meta = '{\"open\":' WHERE id = 'm2';"
            "UPDATE chat_messages SET text = CAST(X'41FF' AS TEXT) WHERE id = 'm3';");
    auto loaded = load_chat_messages(store(), "c1");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    const auto& messages = (*loaded)->messages;
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].id, "m1");
    EXPECT_EQ(messages[2].id, "m3");
    EXPECT_EQ(messages[1].parts.dump(), "[]");
    EXPECT_EQ(messages[1].meta.dump(), "{}");
    EXPECT_EQ(messages[2].text, "A\uFFFD");
    EXPECT_NO_THROW((void)chat_message_to_json(messages[2]).dump());
}

TEST_F(ChatStoreTest, ConcurrentAppendsNeverShareAPosition) {
    start("c1", "hello");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([this, t] {
            for (int k = 0; k < 25; ++k) {
                ChatMessage message;
                message.id = "t" + std::to_string(t) + "-" + std::to_string(k);
                message.role = "user";
                EXPECT_TRUE(append_chat_message(store(), "c1", message).ok());
            }
        });
    }
    for (auto& writer : writers) writer.join();
    auto db = lock_chat_store(store());
    ASSERT_TRUE(db.ok());
    auto rows = db->db().prepare("SELECT COUNT(DISTINCT seq), MIN(seq), MAX(seq) FROM chat_messages");
    ASSERT_TRUE(rows.ok() && *rows->step());
    EXPECT_EQ(*rows->column_int64(0), 100);
    EXPECT_EQ(*rows->column_int64(1), 1);
    EXPECT_EQ(*rows->column_int64(2), 100);
}

TEST_F(ChatStoreTest, ForeignKeysCascadeFromTheConversation) {
    start("c1", "hello");
    append("c1", "m1", "user", "hello");
    execute("DELETE FROM chat_conversations WHERE id = 'c1';");
    auto db = lock_chat_store(store());
    ASSERT_TRUE(db.ok());
    auto rows = db->db().prepare("SELECT COUNT(*) FROM chat_messages");
    ASSERT_TRUE(rows.ok() && *rows->step());
    EXPECT_EQ(*rows->column_int64(0), 0);
}

// Appending writes the message and then touches its conversation;
// deleting removes the messages and then the conversation; starting a
// conversation writes it and then its first message. Each is one step: a
// failure of the second statement answers the error and leaves every row
// as it was, and the same write goes through once the cause is gone. A
// message left behind by a failed append would refuse that retry under its
// id, or come back twice under a new one; a failed delete would leave the
// conversation listed without its messages; a failed start would leave an
// empty conversation whose id could not be started again.
TEST_F(ChatStoreTest, WritesThatFailAtTheirSecondStatementChangeNothing) {
    const UtcTime start_time = now_;
    const auto answer = [&]() -> std::string {
        ChatMessage message;
        message.id = "m2";
        message.role = "assistant";
        message.text = "hi";
        auto stored = append_chat_message(store(), "c1", message);
        return stored ? "stored" : stored.error();
    };
    const auto delete_c1 = [&]() -> std::string {
        auto deleted = delete_conversation(store(), "c1");
        if (!deleted) return deleted.error();
        return *deleted ? "deleted" : "absent";
    };
    const auto start_c2 = [&]() -> std::string {
        ChatMessage message;
        message.id = "m9";
        message.role = "user";
        message.text = "tuna";
        auto started = start_conversation(store(), "c2", "  tuna\nwhere?", message);
        return started ? "started " + started->conversation.title + " " + started->first_message.created_at
                       : started.error();
    };
    const struct {
        const char* what;
        const char* refused;
        std::function<std::string()> write;
        const char* done;
        const char* rows_after;
    } cases[] = {
        {"append, the conversation's touch", "BEFORE UPDATE ON chat_conversations", answer, "stored",
         "c1|hello|2026-05-04T06:00:00.250Z|2026-05-04T06:00:00.255Z\n--\n"
         "m1|c1|1|user|hello|[]|{}|2026-05-04T06:00:00.250Z\n"
         "m2|c1|2|assistant|hi|[]|{}|2026-05-04T06:00:00.255Z"},
        {"delete, the conversation's own row", "BEFORE DELETE ON chat_conversations", delete_c1, "deleted",
         "\n--\n"},
        {"start, the first message", "BEFORE INSERT ON chat_messages", start_c2,
         "started tuna 2026-05-04T06:00:00.255Z",
         "c1|hello|2026-05-04T06:00:00.250Z|2026-05-04T06:00:00.250Z\n"
         "c2|tuna|2026-05-04T06:00:00.255Z|2026-05-04T06:00:00.255Z\n--\n"
         "m1|c1|1|user|hello|[]|{}|2026-05-04T06:00:00.250Z\n"
         "m9|c2|1|user|tuna|[]|{}|2026-05-04T06:00:00.255Z"},
    };
    for (const auto& c : cases) {
        reopen();  // a run that has deleted no conversation yet
        execute("DELETE FROM chat_messages; DELETE FROM chat_conversations;");
        now_ = start_time;
        start("c1", "hello");
        append("c1", "m1", "user", "hello");
        advance(std::chrono::milliseconds(5));
        const std::string before = every_row();
        execute(testing::refusing_trigger(c.refused));
        EXPECT_EQ(c.write(), "refused") << c.what;
        EXPECT_EQ(every_row(), before) << c.what;

        execute("DROP TRIGGER refuse;");
        EXPECT_EQ(c.write(), c.done) << c.what;
        EXPECT_EQ(every_row(), c.rows_after) << c.what;
    }
}

// A conversation deleted while a question in it is on its way (waiting for
// the session, or for its answer) is never written again: starting,
// creating or appending under its id is refused and stores nothing,
// through any copy of the handle, and so is an id deleted before anything
// was stored under it. A delete that failed leaves the conversation open;
// other conversations go on; a new run of the program, where no question
// of the old one is left, remembers nothing.
TEST_F(ChatStoreTest, ADeletedConversationIsNeverWrittenAgain) {
    ChatMessage message;
    message.id = "m9";
    message.role = "user";
    message.text = "again";
    // Each answers "stored" or its error.
    const std::function<std::string(std::string_view)> writes[] = {
        [&](std::string_view id) {
            auto started = start_conversation(store(), id, "again", message);
            return started ? "stored" : started.error();
        },
        [&](std::string_view id) {
            auto created = create_conversation(store(), id, "again");
            return created ? "stored" : created.error();
        },
        [&](std::string_view id) {
            auto appended = append_chat_message(store(), id, message);
            return appended ? "stored" : appended.error();
        },
    };

    start("c1", "hello");
    append("c1", "m1", "user", "hello");
    start("c2", "other");
    execute(testing::refusing_trigger("BEFORE DELETE ON chat_conversations"));
    EXPECT_FALSE(delete_conversation(store(), "c1").ok());
    execute("DROP TRIGGER refuse;");
    append("c1", "m2", "assistant", "still open after the failed delete");

    const ChatStore panel = store();  // the chats panel's copy of the handle
    EXPECT_EQ(delete_conversation(panel, "c1").value(), true);
    EXPECT_EQ(delete_conversation(panel, "never-stored").value(), false);
    const std::string rows = every_row();
    for (const char* id : {"c1", "never-stored"}) {
        for (const auto& write : writes) EXPECT_EQ(write(id), "conversation deleted") << id;
        EXPECT_EQ(rows_under(store(), id), 0) << id;
    }
    EXPECT_EQ(every_row(), rows);
    EXPECT_EQ(delete_conversation(store(), "c1").value(), false);

    append("c2", "m3", "user", "other conversations go on");
    start("c3", "and new ones start");
    EXPECT_EQ(rows_under(store(), "c2"), 2);
    EXPECT_EQ(rows_under(store(), "c3"), 1);

    reopen();
    start("c1", "hello again");
}

// Questions in one conversation, one after another, each stored as the
// assistant stores a question (read the conversation, then start it or
// append), while the panel deletes it: whether a question read the
// conversation before the delete or after it, once the delete is in every
// write is refused, and nothing of the conversation comes back. The
// questions go on for a while after the delete, so that one that slipped
// through would be seen.
TEST_F(ChatStoreTest, QuestionsRacingADeleteNeverBringTheConversationBack) {
    std::atomic<int> stored{0};
    std::atomic<bool> deleted{false};
    std::set<std::string> errors;  // the asking thread's until it is joined
    std::thread asking([&] {
        int after_delete = 0;
        for (int k = 0; after_delete < 50; ++k) {
            // Kept short: every question reads the whole conversation.
            if (stored.load() >= 200) {
                ASSERT_TRUE(testing::wait_until([&] { return deleted.load(); }));
            }
            if (deleted.load()) ++after_delete;
            ChatMessage question;
            question.id = "m" + std::to_string(k);
            question.role = "user";
            auto loaded = load_chat_messages(store(), "c1");
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            std::string error;
            if (!*loaded) {
                auto started = start_conversation(store(), "c1", "q", question);
                if (!started) error = started.error();
            } else {
                auto appended = append_chat_message(store(), "c1", question);
                if (!appended) error = appended.error();
            }
            if (error.empty()) {
                ++stored;
            } else {
                errors.insert(error);
            }
        }
    });
    EXPECT_TRUE(testing::wait_until([&] { return stored.load() >= 5; })) << "waited for the first questions";
    const auto deleting = delete_conversation(store(), "c1");
    EXPECT_TRUE(deleting && *deleting);
    deleted = true;
    asking.join();
    EXPECT_EQ(errors, std::set<std::string>{"conversation deleted"});
    EXPECT_EQ(rows_under(store(), "c1"), 0);
}

TEST_F(ChatStoreTest, HolderLeavingByAnExceptionPoisonsTheLock) {
    try {
        auto guard = lock_chat_store(store());
        ASSERT_TRUE(guard.ok());
        throw std::runtime_error("holder failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(create_conversation(store(), "c1", "x").error(), "Chat database lock poisoned");
    EXPECT_EQ(load_chat_messages(store(), "c1").error(), "Chat database lock poisoned");
}

}  // namespace
}  // namespace sondrel
