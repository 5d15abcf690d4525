// One article of the application's user guide, as the page sends it. The
// page owns the guide (its articles are page data); the back end keeps a
// copy so the assistant can answer questions about using the application.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

struct GuideArticle {
    std::string id;       // matched exactly by the guide tool
    std::string group;    // the section of the table of contents
    std::string title;
    std::string summary;
    std::string body;
    std::string search;   // extra search words; empty when the page gave none
};

// From a JSON object with the six keys (all texts, `search` optional; null
// is refused like any other non-text), or an array of five or six texts in
// the order above.
Result<GuideArticle> read_guide_article(const json::Value& value, const json::ReadContext& context);

// The command's "articles": a JSON array of articles, refused at its first
// bad article.
Result<std::vector<GuideArticle>> read_guide_articles(const json::Value& value,
                                                      const json::ReadContext& context);

}  // namespace sondrel
