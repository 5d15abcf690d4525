/*
 * Folds each article's title, summary, search words and body once, keeping folded parallel to
 * articles, so searches fold only their query.
 */
#include "assistant/guide/guide_index.hpp"

#include "assistant/guide/accent_fold.hpp"

namespace sondrel {

GuideIndex build_guide_index(std::vector<GuideArticle> articles, UiLanguage language) {
    GuideIndex index;
    index.folded.reserve(articles.size());
    for (const GuideArticle& article : articles) {
        index.folded.push_back({fold_to_ascii(article.title), fold_to_ascii(article.summary),
                                fold_to_ascii(article.search), fold_to_ascii(article.body)});
    }
    // Moved only after the loop has read the articles, since moving first would leave nothing to
    // fold.
    index.articles = std::move(articles);
    index.language = language;
    return index;
}

}  // namespace sondrel
