/*
 * Stores the assistant's conversations and messages in SQLite and reads them back. Each write
 * first validates its input and takes the clock time, then takes the store lock, asks the
 * deleted-conversation memory to refuse the id, and only then writes. message_to_store normalises
 * a message, and append_in_transaction gives it the next position, inserts it and moves the
 * conversation's updated_at, all inside the caller's transaction. Reads turn every text into valid
 * UTF-8 and parse the stored JSON with a fallback, so a damaged row still loads.
 */
#include "store/chat_store.hpp"

#include "sqlite/row_reading.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/statement_binding.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "text/unicode_text.hpp"
#include "time/store_time.hpp"

namespace sondrel {

const char* const chat_store_schema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS chat_conversations (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS chat_messages (
    id TEXT PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES chat_conversations(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    role TEXT NOT NULL,
    text TEXT NOT NULL,
    parts TEXT NOT NULL DEFAULT '[]',
    meta TEXT NOT NULL DEFAULT '{}',
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_chat_messages_conv_seq ON chat_messages(conversation_id, seq);
CREATE INDEX IF NOT EXISTS idx_chat_conversations_updated ON chat_conversations(updated_at);
)sql";

namespace {

// The limit goes to cut_chars in conversation_title; an id is checked in bytes, which equal its
// characters because only ASCII is accepted.
constexpr std::size_t kTitleMaxChars = 80;
constexpr std::size_t kIdMaxLength = 80;

// Compact JSON text that never fails on strings that are not UTF-8.
std::string compact_json(const nlohmann::ordered_json& value) {
    // No indentation and no ASCII escaping; invalid UTF-8 inside a string is written as U+FFFD
    // instead of throwing type_error.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A stored parts or meta text read back; a text that does not parse gives
// the fallback instead of an error.
nlohmann::ordered_json parse_stored_json(std::string_view text, nlohmann::ordered_json fallback) {
    // With exceptions disabled, a parse error yields a discarded value. The catch covers any
    // exception still thrown on the way, so a read never fails on stored JSON.
    try {
        auto value = nlohmann::ordered_json::parse(utf8_lossy(text), nullptr, false);
        if (value.is_discarded()) return fallback;
        return value;
    } catch (const std::exception&) {
        return fallback;
    }
}

// The column indexes must follow the SELECT in load_chat_messages: id, role, text, parts, meta,
// created_at.
Result<ChatMessage> read_message_row(const SqliteStatement& row) {
    ChatMessage message;
    auto id = row.column_text(0);
    if (!id) return std::move(id).take_error();
    message.id = utf8_lossy(*id);
    auto role = row.column_text(1);
    if (!role) return std::move(role).take_error();
    message.role = utf8_lossy(*role);
    auto text = row.column_text(2);
    if (!text) return std::move(text).take_error();
    message.text = utf8_lossy(*text);
    auto parts = row.column_text(3);
    if (!parts) return std::move(parts).take_error();
    message.parts = parse_stored_json(*parts, nlohmann::ordered_json::array());
    auto meta = row.column_text(4);
    if (!meta) return std::move(meta).take_error();
    message.meta = parse_stored_json(*meta, nlohmann::ordered_json::object());
    auto created = row.column_text(5);
    if (!created) return std::move(created).take_error();
    message.created_at = utf8_lossy(*created);
    return message;
}

// An absent id is an empty optional, not an error, so load_chat_messages can answer "not stored".
Result<std::optional<ConversationInfo>> read_conversation(SqliteDb& db, std::string_view id) {
    auto statement =
        db.prepare("SELECT id, title, created_at, updated_at FROM chat_conversations WHERE id = ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, id); !bound) return std::move(bound).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::optional<ConversationInfo>{};
    ConversationInfo info;
    std::string* targets[] = {&info.id, &info.title, &info.created_at, &info.updated_at};
    for (int column = 0; column < 4; ++column) {
        auto text = statement->column_text(column);
        if (!text) return std::move(text).take_error();
        *targets[column] = utf8_lossy(*text);
    }
    return std::optional<ConversationInfo>{std::move(info)};
}

// Both times are `now`, so a fresh conversation sorts by its start until its first append moves
// updated_at.
ConversationInfo new_conversation(std::string_view conversation_id, std::string_view first_message_text,
                                  const std::string& now) {
    return ConversationInfo{std::string(conversation_id), conversation_title(first_message_text), now, now};
}

// A duplicate id fails on the primary key and the error is returned unchanged.
Status insert_conversation(SqliteDb& db, const ConversationInfo& info) {
    auto insert =
        db.prepare("INSERT INTO chat_conversations (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?4)");
    if (!insert) return std::move(insert).take_error();
    if (auto bound = bind_values(*insert, info.id, info.title, info.created_at, info.updated_at); !bound) {
        return std::move(bound).take_error();
    }
    if (auto run = insert->run(); !run) return std::move(run).take_error();
    return {};
}

// The message as it will be stored, or why it cannot be: parts that are
// not an array become [] and meta that is not an object {}, as a later read
// would show them.
Result<ChatMessage> message_to_store(const ChatMessage& message, std::string created_at) {
    // The id is checked before the role, so a message with both wrong reports "invalid id".
    if (!is_valid_chat_id(message.id)) return Error{"invalid id"};
    if (message.role != "user" && message.role != "assistant" && message.role != "error") {
        return Error{"invalid role " + utf8_lossy(message.role)};
    }
    ChatMessage stored = message;
    if (!stored.parts.is_array()) stored.parts = nlohmann::ordered_json::array();
    if (!stored.meta.is_object()) stored.meta = nlohmann::ordered_json::object();
    stored.created_at = std::move(created_at);
    return stored;
}

// The message at the conversation's next position, and the conversation
// touched; inside the caller's transaction.
Result<ChatMessage> append_in_transaction(SqliteDb& connection, std::string_view conversation_id,
                                          ChatMessage stored) {
    // An empty conversation gives 1. With seqs 1, 2 and 3 it gives 4; after truncate_conversation
    // removes seq 2 onward, the next append takes 2 again. Because the lock is held and this runs
    // in one transaction, two appends cannot read the same maximum.
    auto next = connection.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM chat_messages WHERE conversation_id = ?1");
    if (!next) return std::move(next).take_error();
    if (auto bound = bind_values(*next, conversation_id); !bound) return std::move(bound).take_error();
    auto row = next->step();
    if (!row) return std::move(row).take_error();
    // A COUNT/MAX aggregate without GROUP BY always yields one row, so this branch only guards the
    // step's result.
    if (!*row) return Error{"no next message position"};  // an aggregate always answers a row
    auto seq = next->column_int64(0);
    if (!seq) return std::move(seq).take_error();

    auto insert = connection.prepare(
        "INSERT INTO chat_messages (id, conversation_id, seq, role, text, parts, meta, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert) return std::move(insert).take_error();
    // Foreign keys are on, so an insert under a conversation id that is not stored fails here,
    // before the conversation is touched.
    if (auto bound = bind_values(*insert, stored.id, conversation_id, *seq, stored.role, stored.text,
                                 compact_json(stored.parts), compact_json(stored.meta), stored.created_at);
        !bound) {
        return std::move(bound).take_error();
    }
    if (auto run = insert->run(); !run) return std::move(run).take_error();

    // The conversation takes the message's own created_at, so updated_at always equals the time of
    // its newest append.
    auto touch = connection.prepare("UPDATE chat_conversations SET updated_at = ?2 WHERE id = ?1");
    if (!touch) return std::move(touch).take_error();
    if (auto bound = bind_values(*touch, conversation_id, stored.created_at); !bound) {
        return std::move(bound).take_error();
    }
    if (auto run = touch->run(); !run) return std::move(run).take_error();
    return stored;
}

}  // namespace

// The poisoned-lock text is the one lock_chat_store reports when an earlier holder panicked under
// the mutex.
Result<ChatStore> ChatStore::open(const std::string& path, UtcClock clock) {
    auto db = open_store_database(path, chat_store_schema);
    if (!db) return std::move(db).take_error();
    return ChatStore(path, std::move(db).value(), "Chat database lock poisoned", std::move(clock));
}

Result<LockedDatabase::Guard> lock_chat_store(const ChatStore& store) { return store.lock(); }

// For "\n  \r\nHello world\nnext", the first two lines trim to empty and the title is "Hello
// world". A 90-character first line gives its first 80 characters plus "…".
std::string conversation_title(std::string_view text) {
    const std::string valid = utf8_lossy(text);
    std::string_view rest = valid;
    while (true) {
        const std::size_t feed = rest.find('\n');
        // A carriage return before the feed is white space and goes with the trim.
        const std::string_view line = trim_white_space(rest.substr(0, feed));
        if (!line.empty()) {
            std::string title(cut_chars(line, kTitleMaxChars));
            // The byte sizes differ only when cut_chars shortened the line, so an exact
            // 80-character line gets no ellipsis.
            if (title.size() < line.size()) title += "…";
            return title;
        }
        // The last line has been tried and was blank, so every line was blank.
        if (feed == std::string_view::npos) return "";
        rest.remove_prefix(feed + 1);
    }
}

bool is_valid_chat_id(std::string_view id) {
    if (id.empty() || id.size() > kIdMaxLength) return false;
    // Any byte outside ASCII fails every range whether char is signed or not, so non-ASCII ids are
    // refused.
    for (char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

Result<ConversationInfo> create_conversation(const ChatStore& store, std::string_view conversation_id,
                                             std::string_view first_message_text) {
    if (!is_valid_chat_id(conversation_id)) return Error{"invalid id"};
    // The time is taken before the lock is acquired.
    const ConversationInfo info =
        new_conversation(conversation_id, first_message_text, store_time_now(store.clock()));
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    // An existing, not deleted id passes this check and then fails on the primary key insert.
    if (auto open = store.deleted_conversations().refuse_deleted(*db, conversation_id); !open) {
        return std::move(open).take_error();
    }
    if (auto inserted = insert_conversation(db->db(), info); !inserted) return std::move(inserted).take_error();
    return info;
}

Result<ChatMessage> append_chat_message(const ChatStore& store, std::string_view conversation_id,
                                        const ChatMessage& message) {
    // A malformed message is refused before the lock is taken.
    auto stored = message_to_store(message, store_time_now(store.clock()));
    if (!stored) return std::move(stored).take_error();
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    // Checked under the lock that a delete holds too: the foreign key alone
    // would let a conversation started again under the id take the message.
    if (auto open = store.deleted_conversations().refuse_deleted(*db, conversation_id); !open) {
        return std::move(open).take_error();
    }
    // One step: a message stored while its append answers an error would
    // come back twice when the append is tried again under a new id.
    return in_one_transaction(db->db(), [&stored, conversation_id](SqliteDb& connection) {
        return append_in_transaction(connection, conversation_id, std::move(*stored));
    });
}

Result<StartedConversation> start_conversation(const ChatStore& store, std::string_view conversation_id,
                                               std::string_view first_message_text, const ChatMessage& first_message) {
    if (!is_valid_chat_id(conversation_id)) return Error{"invalid id"};
    // One `now` stamps the conversation's created_at and updated_at and the first message's
    // created_at, so all three match.
    const std::string now = store_time_now(store.clock());
    auto stored = message_to_store(first_message, now);
    if (!stored) return std::move(stored).take_error();
    ConversationInfo info = new_conversation(conversation_id, first_message_text, now);
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    // A question whose conversation was deleted while it waited finds no
    // conversation here; starting it again would bring the deleted one back.
    if (auto open = store.deleted_conversations().refuse_deleted(*db, conversation_id); !open) {
        return std::move(open).take_error();
    }
    // One step: a conversation left without its first message would stand
    // empty in the list, and its id could not be started again.
    return in_one_transaction(
        db->db(), [&info, &stored, conversation_id](SqliteDb& connection) -> Result<StartedConversation> {
            // Inserted before the message, which the foreign key needs.
            if (auto inserted = insert_conversation(connection, info); !inserted) {
                return std::move(inserted).take_error();
            }
            auto message = append_in_transaction(connection, conversation_id, std::move(*stored));
            if (!message) return std::move(message).take_error();
            return StartedConversation{std::move(info), std::move(*message)};
        });
}

Result<std::optional<LoadedConversation>> load_chat_messages(const ChatStore& store,
                                                             std::string_view conversation_id) {
    auto db = lock_chat_store(store);
    if (!db) return std::move(db).take_error();
    auto info = read_conversation(db->db(), conversation_id);
    if (!info) return std::move(info).take_error();
    // No conversation row means none is returned, even though the messages query would simply find
    // nothing.
    if (!*info) return std::optional<LoadedConversation>{};

    // Reading the conversation and its messages under the same lock means no append or delete can
    // fall between the two reads.
    LoadedConversation loaded{std::move(**info), {}};
    // The inner query takes the newest rows by seq up to the limit, and the outer query puts them
    // back in ascending order.
    auto statement = db->db().prepare(
        "SELECT id, role, text, parts, meta, created_at FROM (SELECT id, role, text, parts, meta, "
        "created_at, seq FROM chat_messages WHERE conversation_id = ?1 ORDER BY seq DESC LIMIT ?2) "
        "ORDER BY seq ASC");
    if (!statement) return std::move(statement).take_error();
    // A negative limit is no limit: every message of the conversation.
    if (auto bound = bind_values(*statement, conversation_id, -1); !bound) return std::move(bound).take_error();
    if (auto read = append_rows(*statement, loaded.messages, read_message_row); !read) {
        return std::move(read).take_error();
    }
    return std::optional<LoadedConversation>{std::move(loaded)};
}

}  // namespace sondrel
