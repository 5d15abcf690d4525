#include "store/chat_conversations.hpp"

#include "sqlite/row_reading.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/statement_binding.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// The search runs inside SQLite: a conversation matches when its title or the
// text of any of its messages is LIKE the query. The query is bound as a
// parameter, never spliced into the SQL.
// The preview is the last thing said that has words: an answer stopped
// before its first word is stored with an empty text, and taken as the
// newest it would leave the conversation without a preview. Errors are the
// program's, not the conversation's, and stay out.
constexpr const char* kChatListSql =
    "SELECT c.id, c.title, c.created_at, c.updated_at, "
    "(SELECT COUNT(*) FROM chat_messages m WHERE m.conversation_id = c.id), "
    "(SELECT substr(m.text, 1, 160) FROM chat_messages m WHERE m.conversation_id = c.id "
    "AND m.role IN ('user', 'assistant') AND m.text <> '' ORDER BY m.seq DESC LIMIT 1) "
    "FROM chat_conversations c "
    "WHERE ?1 IS NULL OR c.title LIKE '%' || ?1 || '%' OR EXISTS (SELECT 1 FROM chat_messages m "
    "WHERE m.conversation_id = c.id AND m.text LIKE '%' || ?1 || '%') "
    "ORDER BY c.updated_at DESC "
    "LIMIT ?2";

Result<ChatConversation> read_list_row(const SqliteStatement& row) {
    ChatConversation item;
    std::string* texts[] = {&item.id, &item.title, &item.created_at, &item.updated_at};
    for (int column = 0; column < 4; ++column) {
        auto text = row.column_text(column);
        if (!text) return std::move(text).take_error();
        *texts[column] = utf8_lossy(*text);
    }
    auto count = row.column_int64(4);
    if (!count) return std::move(count).take_error();
    item.message_count = static_cast<std::uint32_t>(*count);
    auto preview = row.column_optional_text(5);
    if (!preview) return std::move(preview).take_error();
    if (*preview) item.preview = utf8_lossy(**preview);
    return item;
}

}  // namespace

Result<std::vector<ChatConversation>> list_conversations(const ChatStore& store,
                                                         const std::optional<std::string>& filter,
                                                         int limit) {
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    auto statement = db->db().prepare(kChatListSql);
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, filter, limit); !bound) return std::move(bound).take_error();
    return read_rows<ChatConversation>(*statement, read_list_row);
}

Status rename_conversation(const ChatStore& store, std::string_view id, std::string_view title) {
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    auto update = db->db().prepare("UPDATE chat_conversations SET title = ?2 WHERE id = ?1");
    if (!update) return std::move(update).take_error();
    if (auto bound = bind_values(*update, id, title); !bound) return std::move(bound).take_error();
    if (auto run = update->run(); !run) return std::move(run).take_error();
    return {};
}

Result<bool> delete_conversation(const ChatStore& store, std::string_view id) {
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    // Messages first, then the conversation, as one step: a failure leaves
    // the conversation whole, never listed with its messages gone.
    auto deleted = in_one_transaction(db->db(), [id](SqliteDb& connection) -> Result<bool> {
        for (const char* sql : {"DELETE FROM chat_messages WHERE conversation_id = ?1",
                                "DELETE FROM chat_conversations WHERE id = ?1"}) {
            auto statement = connection.prepare(sql);
            if (!statement) return std::move(statement).take_error();
            if (auto bound = bind_values(*statement, id); !bound) return std::move(bound).take_error();
            if (auto run = statement->run(); !run) return std::move(run).take_error();
        }
        return connection.changes() > 0;
    });
    // Remembered before the lock goes, so that no write finds the
    // conversation gone and its id still free. An id that was not stored is
    // remembered as well: nothing is to be written under it either.
    if (deleted && is_valid_chat_id(id)) store.deleted_conversations().remember(*db, id);
    return deleted;
}

Result<std::int64_t> truncate_conversation(const ChatStore& store, std::string_view conversation_id,
                                           std::string_view message_id) {
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    auto find = db->db().prepare("SELECT seq FROM chat_messages WHERE conversation_id = ?1 AND id = ?2");
    if (!find) return std::move(find).take_error();
    if (auto bound = bind_values(*find, conversation_id, message_id); !bound) {
        return std::move(bound).take_error();
    }
    auto row = find->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return Error{"message not found"};
    auto seq = find->column_int64(0);
    if (!seq) return std::move(seq).take_error();
    find->reset();  // done reading before the same connection writes

    auto cut = db->db().prepare("DELETE FROM chat_messages WHERE conversation_id = ?1 AND seq >= ?2");
    if (!cut) return std::move(cut).take_error();
    if (auto bound = bind_values(*cut, conversation_id, *seq); !bound) return std::move(bound).take_error();
    if (auto run = cut->run(); !run) return std::move(run).take_error();
    return static_cast<std::int64_t>(db->db().changes());
}

}  // namespace sondrel
