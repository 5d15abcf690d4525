/*
 * Folds the query and cuts it into tokens, which are sorted and deduplicated. Each folded article
 * is then scored on where those tokens occur. Hits are ordered by score with a stable sort and
 * trimmed to kMaxGuideHits; a hit's index is the article's position in the span, parallel to the
 * guide's articles.
 */
#include "assistant/guide/guide_search.hpp"

#include <algorithm>

#include "assistant/guide/accent_fold.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// With 0.5 per occurrence, the body adds at most 3 per token.
constexpr std::size_t kMaxBodyOccurrences = 6;

// The printable ASCII characters that are neither letters, digits nor space: ! to /, : to @, [ to
// `, and { to ~.
bool is_ascii_punctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Non-overlapping occurrences, counted up to the cap.
std::size_t count_occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // The search resumes after each match, so "aa" occurs twice in "aaaa", not three times.
    for (std::size_t pos = text.find(part); pos != std::string_view::npos && count < kMaxBodyOccurrences;
         pos = text.find(part, pos + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace

std::vector<std::string> guide_query_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t token_start = 0;
    std::size_t token_chars = 0;
    // token_chars counts code points, so a two-letter word of multi-byte letters is kept. The
    // substring itself is taken by byte positions.
    const auto close_token = [&](std::size_t end) {
        if (token_chars > 1) tokens.emplace_back(text.substr(token_start, end - token_start));
        token_chars = 0;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = next_char(text, pos);
        if (is_white_space(c) || is_ascii_punctuation(c)) {
            close_token(start);
            continue;
        }
        if (token_chars == 0) token_start = start;
        ++token_chars;
    }
    close_token(text.size());
    return tokens;
}

std::optional<double> guide_article_score(std::span<const std::string> tokens, bool phrase_flag,
                                          std::string_view folded_query, const FoldedArticle& article) {
    double raw = 0.0;
    std::size_t matched = 0;
    for (const std::string& token : tokens) {
        const bool in_title = contains(article.title, token);
        const bool in_search = contains(article.search, token);
        const bool in_summary = contains(article.summary, token);
        // A token found in the title, search words and summary adds 6 + 3 + 2 = 11.
        if (in_title) raw += 6;
        if (in_search) raw += 3;
        if (in_summary) raw += 2;
        const std::size_t in_body = count_occurrences(article.body, token);
        // matched counts each token at most once, wherever it occurs.
        if (in_body >= 1) {
            raw += 0.5 * static_cast<double>(in_body);
            ++matched;
        } else if (in_title || in_search || in_summary) {
            ++matched;
        }
    }
    // Only one phrase bonus applies: 8 for the title or search words, otherwise 3 for the body.
    if (phrase_flag) {
        if (contains(article.title, folded_query) || contains(article.search, folded_query)) {
            raw += 8;
        } else if (contains(article.body, folded_query)) {
            raw += 3;
        }
    }
    if (matched == 0) return std::nullopt;
    // The multiplier runs from 0.4 + 0.6/n up to 1. For two tokens with one found only in the
    // title: raw is 6, the share is 0.5, and the score is 6 × 0.7 = 4.2.
    const double share = static_cast<double>(matched) / static_cast<double>(tokens.size());
    return raw * (0.6 * share + 0.4);
}

std::vector<GuideHit> search_guide(std::span<const FoldedArticle> articles, std::string_view query) {
    const std::string folded_query = fold_to_ascii(query);
    std::vector<std::string> tokens = guide_query_tokens(folded_query);
    // Deduplicating means a repeated word scores once; token order does not change the sum.
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    if (tokens.empty()) return {};
    // The whole-phrase bonus is only looked for when there is more than one distinct token.
    const bool phrase_flag = tokens.size() != 1 && count_chars(folded_query) > 3;

    std::vector<GuideHit> hits;
    for (std::size_t i = 0; i < articles.size(); ++i) {
        if (auto score = guide_article_score(tokens, phrase_flag, folded_query, articles[i])) {
            hits.push_back({i, *score});
        }
    }
    // The stable sort keeps equal scores in guide order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const GuideHit& a, const GuideHit& b) { return a.score > b.score; });
    if (hits.size() > kMaxGuideHits) hits.resize(kMaxGuideHits);
    return hits;
}

}  // namespace sondrel
