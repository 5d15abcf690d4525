// A conversation the window tests find stored when the page opens: the
// question "Gió ngày mai?" and its answer, which used 0.25 fish, under the
// given id and title.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "store/chat_conversations.hpp"
#include "store/chat_store.hpp"

namespace sondrel::testing {

inline Status store_conversation(const ChatStore& chats, const std::string& id, const std::string& title) {
    auto created = create_conversation(chats, id, "Gió ngày mai?");
    if (!created) return Error{created.error()};
    if (Status renamed = rename_conversation(chats, id, title); !renamed) return renamed;
    ChatMessage question;
    question.id = id + "-q";
    question.role = "user";
    question.text = "Gió ngày mai?";
    ChatMessage answer;
    answer.id = id + "-a";
    answer.role = "assistant";
    answer.text = "Gió đông bắc cấp 5, giật cấp 6.";
    answer.meta = nlohmann::ordered_json{{"fishCharged", 0.25}, {"fishBalance", 9.75}};
    for (const ChatMessage* message : {&question, &answer}) {
        auto appended = append_chat_message(chats, id, *message);
        if (!appended) return Error{appended.error()};
    }
    return {};
}

}  // namespace sondrel::testing
