// The conversation list's preview: what the list shows under a title is the
// newest question or answer that has text, so that an answer stopped
// before its first word leaves the conversation's last words in view;
// error messages never stand for the conversation.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_store/chat_test_support.hpp"
#include "store/chat_conversations.hpp"

namespace sondrel {
namespace {

TEST_F(ChatStoreTest, ThePreviewIsTheNewestQuestionOrAnswerThatHasText) {
    struct Case {
        std::string id;
        std::vector<std::pair<std::string, std::string>> messages;  // role, text, oldest first
        std::optional<std::string> preview;
    };
    const Case cases[] = {
        {"answered",
         {{"user", "Gió ngày mai thế nào?"}, {"assistant", "Gió đông bắc cấp 5."}},
         "Gió đông bắc cấp 5."},
        {"stopped-after-an-answer",
         {{"user", "Gió ngày mai?"}, {"assistant", "Cấp 5."}, {"user", "Còn sóng?"}, {"assistant", ""}},
         "Còn sóng?"},
        {"stopped-at-once", {{"user", "Cá ngừ ở đâu?"}, {"assistant", ""}}, "Cá ngừ ở đâu?"},
        {"failed", {{"user", "Giá cá hôm nay?"}, {"error", "The service did not answer."}}, "Giá cá hôm nay?"},
        {"nothing-said", {{"assistant", ""}, {"error", "The service did not answer."}}, std::nullopt},
        {"no-messages", {}, std::nullopt},
        // Cut at 160 characters, not bytes.
        {"long-question", {{"user", repeat("ệ", 200)}, {"assistant", ""}}, repeat("ệ", 160)},
    };
    for (const Case& c : cases) {
        start(c.id, "title");
        int n = 0;
        for (const auto& [role, text] : c.messages) append(c.id, c.id + "-" + std::to_string(++n), role, text);
    }

    auto listed = list_conversations(store(), std::nullopt, 50);
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::map<std::string, std::optional<std::string>> previews;
    for (const ChatConversation& row : *listed) previews[row.id] = row.preview;
    for (const Case& c : cases) {
        ASSERT_TRUE(previews.contains(c.id)) << c.id;
        EXPECT_EQ(previews[c.id], c.preview) << c.id;
    }
}

}  // namespace
}  // namespace sondrel
