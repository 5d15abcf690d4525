// A fresh assistant.sqlite3 in its own temporary folder, with a clock the
// test moves by hand, and short ways to add conversations and messages.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

#include "store/chat_store.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace sondrel {

// `piece` `times` over: a long text of many-byte characters.
inline std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// How many rows the store holds under a conversation id: the conversation
// and its messages (-1 when they cannot be counted).
inline std::int64_t rows_under(const ChatStore& store, std::string_view conversation_id) {
    auto db = lock_chat_store(store);
    if (!db) return -1;
    auto count = db->db().prepare("SELECT (SELECT COUNT(*) FROM chat_conversations WHERE id = ?1) + "
                                  "(SELECT COUNT(*) FROM chat_messages WHERE conversation_id = ?1)");
    if (!count || !count->bind_text(1, conversation_id)) return -1;
    auto row = count->step();
    if (!row || !*row) return -1;
    auto rows = count->column_int64(0);
    return rows ? *rows : -1;
}

class ChatStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.path() / "assistant.sqlite3";
        auto store = ChatStore::open(path_.string(), [this] { return now_; });
        ASSERT_TRUE(store.ok()) << store.error();
        store_.emplace(std::move(store).value());
    }
    void TearDown() override { store_.reset(); }

    // The same file opened again, as the program's next run opens it.
    void reopen() {
        store_.reset();
        SetUp();
    }

    const ChatStore& store() const { return *store_; }
    void advance(std::chrono::milliseconds step) { now_ += step; }

    void start(const std::string& id, const std::string& first_text) {
        auto created = create_conversation(store(), id, first_text);
        ASSERT_TRUE(created.ok()) << created.error();
    }

    ChatMessage append(const std::string& conversation, const std::string& id, const std::string& role,
                       const std::string& text) {
        ChatMessage message;
        message.id = id;
        message.role = role;
        message.text = text;
        auto stored = append_chat_message(store(), conversation, message);
        EXPECT_TRUE(stored.ok()) << stored.error();
        return stored.ok() ? std::move(stored).value() : ChatMessage{};
    }

    // Runs SQL on the store's own connection.
    void execute(const std::string& sql) {
        auto db = lock_chat_store(store());
        ASSERT_TRUE(db.ok());
        auto done = db->db().execute_batch(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // Every column of every conversation, then of every message, one line
    // each: equal only when no row and no column changed in between.
    std::string every_row() {
        auto db = lock_chat_store(store());
        if (!db) return "error: " + db.error();
        auto statement = db->db().prepare(
            "SELECT (SELECT COALESCE(group_concat(line, char(10)), '') FROM (SELECT id || '|' || title || '|' || "
            "created_at || '|' || updated_at AS line FROM chat_conversations ORDER BY id)) || char(10) || '--' || "
            "char(10) || (SELECT COALESCE(group_concat(line, char(10)), '') FROM (SELECT id || '|' || "
            "conversation_id || '|' || seq || '|' || role || '|' || text || '|' || parts || '|' || meta || '|' || "
            "created_at AS line FROM chat_messages ORDER BY conversation_id, seq))");
        if (!statement) return "error: " + statement.error();
        auto row = statement->step();
        if (!row || !*row) return "error: no row";
        auto text = statement->column_text(0);
        return text ? *text : "error: " + text.error();
    }

    sondrel::testing::TempDir folder_;
    std::filesystem::path path_;
    UtcTime now_ = UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 5 / 4)) +
                   std::chrono::hours(6) + std::chrono::milliseconds(250);
    std::optional<ChatStore> store_;
};

}  // namespace sondrel
