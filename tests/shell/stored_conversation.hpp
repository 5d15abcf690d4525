// Conversations the window tests find stored when the page opens: the
// question "Gió ngày mai?" and its answer, which used 0.25 fish, under the
// given id and title; or a trip's worth of questions and answers, long
// enough that the panel scrolls and the question box stands at its foot.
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

// `exchanges` questions and answers under the title "Chuyến biển dài", each
// answer a few lines long.
inline Status store_long_conversation(const ChatStore& chats, const std::string& id, int exchanges) {
    auto created = create_conversation(chats, id, "Chuyến biển dài");
    if (!created) return Error{created.error()};
    for (int i = 1; i <= exchanges; ++i) {
        const std::string n = std::to_string(i);
        ChatMessage question;
        question.id = id + "-q" + n;
        question.role = "user";
        question.text = "Ngày " + n + ": gió và sóng ở bãi Hòn Khoai thế nào?";
        ChatMessage answer;
        answer.id = id + "-a" + n;
        answer.role = "assistant";
        answer.text = "Ngày " + n + ": gió đông bắc cấp 5, giật cấp 6; sóng cao 1,5 đến 2 m.\n"
                      "Nên thả lưới sớm và về trước khi trời tối.";
        for (const ChatMessage* message : {&question, &answer}) {
            auto appended = append_chat_message(chats, id, *message);
            if (!appended) return Error{appended.error()};
        }
    }
    return {};
}

}  // namespace sondrel::testing
