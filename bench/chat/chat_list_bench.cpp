// How long the chat panel waits for its conversation list when the search
// matches nothing, the worst case: SQLite then compares the query with every
// title and every message text. The history is 1,000 conversations of 50
// messages of about 500 bytes (25 MB of text), built once in bulk SQL in a
// temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>

#include "lib/commands/chat_commands.hpp"
#include "store/chat_store.hpp"

#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

constexpr int kConversations = 1000;
constexpr int kMessagesEach = 50;

class ChatHistory {
public:
    ChatHistory() {
        auto store = ChatStore::open(folder_.file("assistant.sqlite3"));
        if (!store) std::abort();
        store_.emplace(std::move(store).value());
        fill();
    }
    ~ChatHistory() { store_.reset(); }
    const ChatStore& store() const { return *store_; }

private:
    void fill() {
        auto db = lock_chat_store(*store_);
        if (!db) std::abort();
        // A sentence of 102 bytes repeated five times, numbered so that no two
        // messages are equal: roughly 500 bytes of ordinary chat text each.
        const char* script = R"sql(
BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000)
INSERT INTO chat_conversations (id, title, created_at, updated_at)
SELECT 'conv-' || i, 'Chuyến biển số ' || i,
       printf('2026-01-01T00:%02d:%02d.000Z', i / 60 % 60, i % 60),
       printf('2026-01-02T%02d:%02d:%02d.000Z', i / 3600, i / 60 % 60, i % 60) FROM c;
WITH RECURSIVE m(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM m WHERE n < 49999)
INSERT INTO chat_messages (id, conversation_id, seq, role, text, parts, meta, created_at)
SELECT 'msg-' || n, 'conv-' || (n / 50 + 1), n % 50 + 1,
       CASE n % 2 WHEN 0 THEN 'user' ELSE 'assistant' END,
       printf('%d: ', n) || replace(printf('%5s', ''), ' ',
              'Ca thu va ca ngu dang di chuyen ve phia bac, gio cap 4, song cao 1.5 m, nen tha luoi gan ran da ngam. '),
       '[]', '{}', '2026-01-02T00:00:00.000Z' FROM m;
COMMIT;
)sql";
        if (!db->db().execute_batch(script)) std::abort();
    }

    sondrel::testing::TempDir folder_;
    std::optional<ChatStore> store_;
};

const ChatHistory& history() {
    static ChatHistory shared;
    return shared;
}

void BM_ChatListQueryMatchingNothing(benchmark::State& state) {
    const ChatStore& store = history().store();
    const std::optional<std::string> query = "lưới rê không có ở đây";
    for (auto _ : state) {
        auto listed = chat_list(store, query);
        if (!listed || !listed->empty()) state.SkipWithError("the query should match nothing");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ChatListQueryMatchingNothing)->Unit(benchmark::kMillisecond);

void BM_ChatListWithoutQuery(benchmark::State& state) {
    const ChatStore& store = history().store();
    for (auto _ : state) {
        auto listed = chat_list(store, std::nullopt);
        if (!listed || listed->size() != 500) state.SkipWithError("expected 500 conversations");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ChatListWithoutQuery)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sondrel
