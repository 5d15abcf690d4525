// Keyword search over the user guide, for the assistant's guide tool.
//
// The model asks in whatever words the user used, in Vietnamese or English,
// with or without accents. Both sides are folded (accent_fold.hpp); the
// query is cut into tokens and each article is scored by where its tokens
// occur: a title hit weighs most, then the search words, then the summary,
// and body occurrences add a little each up to a cap so that a long article
// cannot win on repetition alone. Articles that match more of the tokens
// are preferred, and a whole multi-word query found in a title earns a
// bonus. Searching folds only the query: the articles are folded once, when
// the page hands the guide over.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel {

// The four folded texts of one article that the search reads.
struct FoldedArticle {
    std::string title;
    std::string summary;
    std::string search;
    std::string body;
};

inline constexpr std::size_t kMaxGuideHits = 8;

// Splits at Unicode white space and ASCII punctuation (so "zone-drawing" is
// two tokens) and keeps the pieces of more than one character.
std::vector<std::string> guide_query_tokens(std::string_view text);

// The score of one article, or nothing when none of the tokens occurs in it.
// `tokens` are distinct and not empty; `folded_query` is the whole folded
// query, looked for when `phrase_flag` is set.
std::optional<double> guide_article_score(std::span<const std::string> tokens, bool phrase_flag,
                                          std::string_view folded_query, const FoldedArticle& article);

struct GuideHit {
    std::size_t index = 0;  // position of the article in the guide
    double score = 0.0;
};

// The best hits for a query (already trimmed), at most eight, highest score
// first and equal scores in guide order. No tokens or no hit: empty.
std::vector<GuideHit> search_guide(std::span<const FoldedArticle> articles, std::string_view query);

}  // namespace sondrel
