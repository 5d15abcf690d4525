/*
 * Answers the model's guide tool calls from a turn's snapshot. app_guide_tool refuses when there
 * is no snapshot. Otherwise an article_id opens that article, a query searches the folded texts,
 * and with neither the contents are listed. Each path returns a JSON value for the model and a
 * one-line chat summary in the user's language. The value's "language" is the guide's own
 * language, which may differ from the user's.
 */
#include "assistant/guide/guide_tool.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "assistant/tools/truncate_ellipsis.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// Goes to the model in English inside the empty search result.
constexpr const char* kNoMatchHint =
    "No article matched. Try other or English keywords, or call app_guide without arguments for "
    "the table of contents.";

// localized picks the Vietnamese, English or Thai text for the user's language.
std::string label(UiLanguage language) {
    return localized(language, "Hướng dẫn:", "Guide:", "คู่มือ:");
}

// The trimmed text of a string argument that is not blank, else nothing.
std::optional<std::string> text_argument(const nlohmann::json& arguments, const char* key) {
    // Arguments that are not an object count as no arguments, which leads to the contents.
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    const std::string_view trimmed = trim_white_space(found->get_ref<const std::string&>());
    // A blank text counts as absent, so a blank article_id falls through to the query.
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

Result<GuideToolResult> open_article(const GuideIndex& guide, UiLanguage language, const std::string& id) {
    // Exact match of the raw id; when ids repeat, the first article in guide order wins.
    const auto found = std::find_if(guide.articles.begin(), guide.articles.end(),
                                    [&](const GuideArticle& a) { return a.id == id; });
    // An unknown id is an error for the model rather than a fall-back to search.
    if (found == guide.articles.end()) return Error{"no guide article " + id};
    nlohmann::json value = {
        {"body", truncate_ellipsis(found->body, kGuideArticleBodyChars)},
        {"group", found->group},
        {"id", found->id},
        {"language", ui_language_code(guide.language)},
        {"summary", found->summary},
        {"title", found->title},
    };
    // The label is in the user's language, but the title stays in the guide's language.
    return GuideToolResult{std::move(value), label(language) + " " + found->title};
}

GuideToolResult search(const GuideIndex& guide, UiLanguage language, const std::string& query) {
    // The hit indexes refer to folded, which is parallel to articles, so they can index
    // guide.articles directly.
    const std::vector<GuideHit> hits = search_guide(guide.folded, query);
    if (hits.empty()) {
        nlohmann::json value = {
            {"hint", kNoMatchHint},
            {"matches", nlohmann::json::array()},
            {"query", query},
        };
        return {std::move(value), localized(language, "Không tìm thấy bài hướng dẫn phù hợp",
                                            "No matching guide article", "ไม่พบบทความคู่มือที่ตรงกัน")};
    }
    nlohmann::json matches = nlohmann::json::array();
    nlohmann::json more = nlohmann::json::array();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const GuideArticle& article = guide.articles[hits[i].index];
        nlohmann::json entry = {{"id", article.id}, {"summary", article.summary}, {"title", article.title}};
        // Only the top three hits carry a shortened body. With at most eight hits, "more" holds up
        // to five entries with id, title and summary only.
        if (i < kGuideMatchesWithBody) {
            entry["body"] = truncate_ellipsis(article.body, kGuideMatchBodyChars);
            matches.push_back(std::move(entry));
        } else {
            more.push_back(std::move(entry));
        }
    }
    nlohmann::json value = {
        {"language", ui_language_code(guide.language)},
        {"matches", std::move(matches)},
        {"more", std::move(more)},
        {"query", query},
    };
    // The chat line names the highest-scoring article.
    return {std::move(value), label(language) + " " + guide.articles[hits.front().index].title};
}

GuideToolResult contents(const GuideIndex& guide, UiLanguage language) {
    // Groups in the order of their first article; a guide has at most 1000
    // articles, so a linear look-up of the group is fine.
    std::vector<std::string> groups;
    std::vector<nlohmann::json> articles;
    for (const GuideArticle& article : guide.articles) {
        // articles is parallel to groups; each group's list collects its articles in guide order.
        auto found = std::find(groups.begin(), groups.end(), article.group);
        if (found == groups.end()) {
            groups.push_back(article.group);
            articles.push_back(nlohmann::json::array());
            // Reset after push_back, which may have invalidated the old iterator.
            found = groups.end() - 1;
        }
        articles[static_cast<std::size_t>(found - groups.begin())].push_back(
            {{"id", article.id}, {"title", article.title}});
    }
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Moved out, since each group's list is used only once here.
        list.push_back({{"articles", std::move(articles[g])}, {"group", groups[g]}});
    }
    nlohmann::json value = {{"contents", std::move(list)}, {"language", ui_language_code(guide.language)}};
    return {std::move(value), localized(language, "Đã mở mục lục hướng dẫn", "Opened the guide contents",
                                        "เปิดสารบัญคู่มือแล้ว")};
}

}  // namespace

Result<GuideToolResult> app_guide_tool(const GuideSnapshot& guide, UiLanguage language,
                                       const nlohmann::json& arguments) {
    if (!guide) {
        return Error{localized(language, "Chưa tải được sách hướng dẫn trong cửa sổ này.",
                               "The user guide is not loaded in this window.",
                               "ยังโหลดคู่มือในหน้าต่างนี้ไม่ได้")};
    }
    // article_id takes precedence: when both arguments are given, the query is ignored.
    if (auto id = text_argument(arguments, "article_id")) return open_article(*guide, language, *id);
    if (auto query = text_argument(arguments, "query")) return search(*guide, language, *query);
    return contents(*guide, language);
}

}  // namespace sondrel
