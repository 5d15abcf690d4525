// The command by which the page hands its user guide to the back end, once
// at start (and again whenever it changes its guide). The guide is bounded
// so that a faulty or hostile page cannot make the assistant hold or search
// an unbounded text: at most 1000 articles and 8,000,000 bytes of text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assistant/guide/guide_article.hpp"
#include "assistant/guide/guide_slot.hpp"
#include "core/result.hpp"

namespace sondrel {

inline constexpr std::size_t kMaxGuideArticles = 1000;
inline constexpr std::size_t kMaxGuideBytes = 8'000'000;

// Stores a new index built from `articles` in the slot and answers how many
// articles it holds. Refuses, leaving the slot as it was: "too many guide
// articles" (checked first), "the guide is too large" (the bytes of id,
// title, summary, body and search; the group is not counted), "assistant
// lock poisoned". The folding is done before the lock is taken; the lock is
// held only for the swap.
Result<std::size_t> assistant_set_guide(GuideSlot& slot, const std::optional<std::string>& language,
                                        std::vector<GuideArticle> articles);

}  // namespace sondrel
