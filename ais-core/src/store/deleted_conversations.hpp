// The conversations deleted while the program runs, so that nothing is ever
// written under their ids again.
//
// A question is stored in steps with waits between them: the assistant
// checks the session (a token refresh may take seconds), reads the
// conversation, appends the question, runs the turn and appends the answer
// or the failure. The chats panel may delete the conversation between any
// two of them. The foreign key refuses an append to a conversation that is
// gone, but the step that finds no conversation would start it again under
// the same id, and the deleted conversation would come back in the list.
// So the store remembers every id it deleted and refuses to create, start
// or append under one with "conversation deleted".
//
// The memory sits beside the connection and is read and changed only by a
// holder of the store's lock (each function asks for the guard): a delete
// and a write are ordered by that one mutex, and no write can slip in
// between a check and the write it allows.
//
// It is not kept across a restart. Every write under a conversation id
// belongs to a question asked in this run (no turn outlives the program),
// and the page starts each new conversation under a fresh random id, so
// after a restart nothing is left that could write under an id deleted
// before it. It holds one entry per conversation deleted in this run, each
// at most 80 bytes (a longer id cannot be written under anyway).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "sqlite/store_lock.hpp"

namespace sondrel {

inline constexpr const char* kConversationDeletedText = "conversation deleted";

class DeletedConversations {
public:
    // "conversation deleted" when the conversation was deleted in this run.
    Status refuse_deleted(const LockedDatabase::Guard& /*held*/, std::string_view conversation_id) const {
        if (ids_.contains(conversation_id)) return Error{kConversationDeletedText};
        return {};
    }

    // Called once the delete is committed: a delete that failed left the
    // conversation whole, and it stays open to new questions.
    void remember(const LockedDatabase::Guard& /*held*/, std::string_view conversation_id) {
        ids_.emplace(conversation_id);
    }

private:
    std::set<std::string, std::less<>> ids_;
};

}  // namespace sondrel
