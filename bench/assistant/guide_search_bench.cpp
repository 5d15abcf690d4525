// How long the assistant's guide tool takes to search a large guide, and how
// long the page's set-guide call takes at the largest guide it may send.
//
// Search: 500 articles with bodies of about 1,500 characters of mixed
// Vietnamese and English text, a query of three keywords, through the whole
// tool (query folding, scoring every article, the result object). Bar: 5 ms.
// Set guide: 1000 articles, 8,000,000 bytes of counted text, folded and
// swapped into the slot (reported, no bar).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assistant/guide/guide_tool.hpp"
#include "assistant/guide/set_guide_command.hpp"

namespace sondrel {
namespace {

constexpr const char* kWords[] = {
    "vùng", "biển", "ngư", "trường", "tàu", "cá", "luồng", "sóng", "gió", "bản đồ", "zone", "spot",
    "vessel", "track", "link", "signal", "depth", "current", "Đông", "Bắc", "khơi", "mực", "lưới",
    "assistant", "history", "connect", "UDP", "port", "thủy", "triều"};

std::string text_of(std::size_t chars, std::size_t seed) {
    std::string text;
    std::size_t n = 0;
    for (std::size_t i = seed; n < chars; ++i) {
        const std::string_view word = kWords[(i * 7 + seed) % std::size(kWords)];
        text += word;
        text += ' ';
        n += word.size() + 1;  // close enough to characters for sizing
    }
    return text;
}

std::vector<GuideArticle> guide_of(std::size_t count, std::size_t body_chars) {
    std::vector<GuideArticle> articles;
    for (std::size_t i = 0; i < count; ++i) {
        articles.push_back({"article-" + std::to_string(i), "Group " + std::to_string(i % 12),
                            text_of(40, i), text_of(160, i + 1), text_of(body_chars, i + 2), text_of(60, i + 3)});
    }
    return articles;
}

void BM_GuideSearch500(benchmark::State& state) {
    GuideSlot slot;
    if (!assistant_set_guide(slot, "vi", guide_of(500, 1500))) state.SkipWithError("set guide failed");
    const GuideSnapshot guide = snapshot_guide(std::move(slot.lock()).value());
    const nlohmann::json arguments = {{"query", "Vùng biển ngư trường"}};
    for (auto _ : state) {
        auto result = app_guide_tool(guide, UiLanguage::vietnamese, arguments);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GuideSearch500)->Unit(benchmark::kMillisecond);

void BM_SetGuideAtMaximum(benchmark::State& state) {
    // 1000 articles of 8,000 counted bytes: exactly the 8,000,000 allowed.
    std::vector<GuideArticle> articles = guide_of(1000, 100);
    for (GuideArticle& a : articles) {
        const std::size_t others = a.id.size() + a.title.size() + a.summary.size() + a.search.size();
        a.body = text_of(8000, a.id.size());
        a.body.resize(8000 - others, 'x');
    }
    GuideSlot slot;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GuideArticle> copy = articles;
        state.ResumeTiming();
        auto stored = assistant_set_guide(slot, "vi", std::move(copy));
        if (!stored) state.SkipWithError(stored.error().c_str());
    }
}
BENCHMARK(BM_SetGuideAtMaximum)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sondrel
