#include "assistant/guide/set_guide_command.hpp"

#include <memory>

namespace sondrel {
namespace {

std::size_t counted_bytes(const std::vector<GuideArticle>& articles) {
    std::size_t sum = 0;
    for (const GuideArticle& a : articles) {
        sum += a.id.size() + a.title.size() + a.summary.size() + a.body.size() + a.search.size();
    }
    return sum;
}

}  // namespace

Result<std::size_t> assistant_set_guide(GuideSlot& slot, const std::optional<std::string>& language,
                                        std::vector<GuideArticle> articles) {
    const UiLanguage guide_language =
        ui_language_from_code(language ? std::optional<std::string_view>(*language) : std::nullopt);
    if (articles.size() > kMaxGuideArticles) return Error{"too many guide articles"};
    if (counted_bytes(articles) > kMaxGuideBytes) return Error{"the guide is too large"};

    const std::size_t count = articles.size();
    GuideSnapshot index = std::make_shared<const GuideIndex>(build_guide_index(std::move(articles), guide_language));

    auto guard = slot.lock();
    if (!guard) return std::move(guard).take_error();
    // The old index ends up in `index`, released after the lock (locals go
    // in reverse order), so freeing a large guide never holds up a turn; a
    // turn that still holds it keeps it alive until the turn ends.
    (*guard)->swap(index);
    return count;
}

}  // namespace sondrel
