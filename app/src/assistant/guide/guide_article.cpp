/*
 * Reads a guide article from JSON by checking the value against a record shape built from the six
 * field names. It then copies the five required texts and, if present, the search words. The
 * GuideArticleField enum indexes kGuideArticleFields, so the two lists must keep the same order.
 */
#include "assistant/guide/guide_article.hpp"

namespace sondrel {
namespace {

constexpr std::string_view kGuideArticleFields[] = {"id", "group", "title", "summary", "body", "search"};
enum GuideArticleField { kId, kGroup, kTitle, kSummary, kBody, kSearch };

// Fails when the field is absent or is not a text, and passes that error on unchanged. The target
// is written only on success.
Status take_required(const json::RecordFields& fields, GuideArticleField field, std::string& target) {
    auto value = fields.require(field);
    if (!value) return std::move(value).take_error();
    auto text = json::read_string(**value, fields.context());
    if (!text) return std::move(text).take_error();
    target = std::move(text).value();
    return {};
}

}  // namespace

Result<GuideArticle> read_guide_article(const json::Value& value, const json::ReadContext& context) {
    const json::RecordShape shape{"GuideArticle", kGuideArticleFields, 5};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    GuideArticle article;
    // Stops at the first field that fails, so the error is about the earliest bad field in this
    // order.
    for (auto [field, target] : {std::pair{kId, &article.id}, std::pair{kGroup, &article.group},
                                 std::pair{kTitle, &article.title}, std::pair{kSummary, &article.summary},
                                 std::pair{kBody, &article.body}}) {
        if (Status status = take_required(*fields, field, *target); !status) return std::move(status).take_error();
    }
    // `search` may be left out, but when given it must be a text: null is
    // refused like a number would be.
    if (const json::Value* search = fields->get(kSearch)) {
        auto text = json::read_string(*search, context);
        if (!text) return std::move(text).take_error();
        article.search = std::move(text).value();
    }
    return article;
}

Result<std::vector<GuideArticle>> read_guide_articles(const json::Value& value,
                                                      const json::ReadContext& context) {
    // read_list applies read_guide_article to each element of the array.
    return json::read_list(value, context, read_guide_article);
}

}  // namespace sondrel
