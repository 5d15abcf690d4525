// The user guide as the assistant holds it: the page's articles, their
// folded texts (computed once here so that a search folds only its query)
// and the interface language the guide is written in. An index is built
// whole and never changed afterwards, so turns read it without a lock.
#pragma once

#include <memory>
#include <vector>

#include "assistant/guide/guide_article.hpp"
#include "assistant/guide/guide_search.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct GuideIndex {
    std::vector<GuideArticle> articles;  // in the page's order
    std::vector<FoldedArticle> folded;   // parallel to articles
    UiLanguage language = UiLanguage::vietnamese;
};

GuideIndex build_guide_index(std::vector<GuideArticle> articles, UiLanguage language);

// What a turn holds of the guide: a shared reference that keeps the index
// alive after the slot has moved on, or none before the page sent a guide.
using GuideSnapshot = std::shared_ptr<const GuideIndex>;

}  // namespace sondrel
