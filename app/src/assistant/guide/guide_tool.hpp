// The assistant's guide tool: how the AI model reads the application's user
// guide to answer questions about using the application. It opens one
// article by id, searches the guide by keywords, or lists the contents,
// always from the snapshot the turn took when it started.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "assistant/guide/guide_index.hpp"
#include "core/result.hpp"

namespace sondrel {

// What the model receives (objects written with their keys in byte order)
// and the one line the user sees in the chat.
struct GuideToolResult {
    nlohmann::json value;
    std::string summary;
};

inline constexpr std::size_t kGuideArticleBodyChars = 9000;
inline constexpr std::size_t kGuideMatchBodyChars = 3500;
inline constexpr std::size_t kGuideMatchesWithBody = 3;

// `arguments` are the model's: "article_id" (text) opens that article,
// else "query" (text) searches, else the contents are listed. Errors: the
// localized "The user guide is not loaded in this window." without a guide,
// "no guide article {id}" (English, for the model) for an unknown id.
Result<GuideToolResult> app_guide_tool(const GuideSnapshot& guide, UiLanguage language,
                                       const nlohmann::json& arguments);

}  // namespace sondrel
