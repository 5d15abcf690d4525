// The user guide: reading the page's articles, the search and its score,
// the guide tool's three modes, and storing a guide with its limits.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assistant/guide/guide_article.hpp"
#include "assistant/guide/guide_search.hpp"
#include "assistant/guide/guide_tool.hpp"
#include "assistant/guide/set_guide_command.hpp"
#include "json/json_parser.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

// The helper takes id, title, body, search, group and summary, so tests can pass only the first
// few. The braces fill GuideArticle as id, group, title, summary, body and search, the same order
// the array form is read in below.
GuideArticle article(std::string id, std::string title, std::string body = "", std::string search = "",
                     std::string group = "Start", std::string summary = "") {
    return {std::move(id), std::move(group), std::move(title), std::move(summary), std::move(body),
            std::move(search)};
}

// The built index is wrapped in a shared pointer to const, the snapshot type that the tool and the
// slot pass around.
GuideSnapshot index_of(std::vector<GuideArticle> articles, UiLanguage language = UiLanguage::english) {
    return std::make_shared<const GuideIndex>(build_guide_index(std::move(articles), language));
}

Result<GuideToolResult> run_tool(const GuideSnapshot& guide, std::string_view arguments,
                                 UiLanguage language = UiLanguage::english) {
    // nlohmann::json::parse throws on malformed text, so every call here passes well-formed JSON
    // and leaves shape checks to app_guide_tool.
    return app_guide_tool(guide, language, nlohmann::json::parse(arguments));
}

TEST(GuideArticleReader, ObjectAndArrayForms) {
    auto read = [](std::string_view text) {
        auto value = json::parse_json(text);
        EXPECT_TRUE(value) << value.error();
        return read_guide_articles(*value, {});
    };
    // An object may carry unknown keys such as "x", which are ignored. An array lists the fields
    // in order and may leave out the search words. Missing search words read as empty.
    auto articles = read(R"([{"id":"a","group":"g","title":"t","summary":"s","body":"b","x":1},
                             ["i","g","t","s","b"], ["i","g","t","s","b","w"]])");
    ASSERT_TRUE(articles) << articles.error();
    ASSERT_EQ(articles->size(), 3u);
    EXPECT_EQ((*articles)[0].search, "");
    EXPECT_EQ((*articles)[1].search, "");
    EXPECT_EQ((*articles)[2].search, "w");

    struct Case {
        const char* json;
        const char* error;
    };
    // The reader refuses each of these: a missing required field, a null where a string is due
    // (even for the optional search words), a repeated key, an array of 4 or 7 items, a top level
    // that is not an array, and an element that is neither an object nor an array.
    const Case cases[] = {
        {R"([{"id":"a","group":"g","title":"t","summary":"s"}])", "missing field `body`"},
        {R"([{"id":"a","group":"g","title":"t","summary":"s","body":"b","search":null}])",
         "invalid type: null, expected a string"},
        {R"([{"id":null,"group":"g","title":"t","summary":"s","body":"b"}])",
         "invalid type: null, expected a string"},
        {R"([{"id":"a","id":"b","group":"g","title":"t","summary":"s","body":"b"}])", "duplicate field `id`"},
        {R"([["i","g","t","s"]])", "invalid length 4, expected struct GuideArticle with 6 elements"},
        {R"([["i","g","t","s","b","w","x"]])", "invalid length 7, expected fewer elements in array"},
        {R"({"id":"a"})", "invalid type: map, expected a sequence"},
        {R"([7])", "invalid type: integer `7`, expected struct GuideArticle"},
    };
    for (const Case& c : cases) {
        auto refused = read(c.json);
        ASSERT_FALSE(refused) << c.json;
        EXPECT_EQ(refused.error(), c.error) << c.json;
    }
}

// Text splits at characters that are not letters or digits, and tokens of at least two characters
// are kept. Length counts characters, not bytes: "鱼" is three bytes but one character, so it is
// dropped. "°c" stays whole, and the ideographic space separates "hai" from "do".
TEST(GuideQueryTokens, SplitsAndKeepsWordsOfTwoOrMore) {
    using Tokens = std::vector<std::string>;
    EXPECT_EQ(guide_query_tokens("zone-drawing"), (Tokens{"zone", "drawing"}));
    EXPECT_EQ(guide_query_tokens("a"), Tokens{});
    EXPECT_EQ(guide_query_tokens("?!-"), Tokens{});
    EXPECT_EQ(guide_query_tokens("a 7 hai\u3000do"), (Tokens{"hai", "do"}));
    EXPECT_EQ(guide_query_tokens("ais/udp:10110"), (Tokens{"ais", "udp", "10110"}));
    EXPECT_EQ(guide_query_tokens("ปลา 鱼 魚魚 °c"), (Tokens{"ปลา", "魚魚", "°c"}));
}

TEST(GuideArticleScore, Weights) {
    const std::vector<std::string> zone{"zone"};
    // FoldedArticle braces fill the title, summary, search words and body in that order. A single
    // match in the first three weighs 6, 2 and 3.
    auto score = [&](const std::vector<std::string>& tokens, bool phrase, std::string_view query,
                     FoldedArticle a) { return guide_article_score(tokens, phrase, query, a); };
    EXPECT_EQ(score(zone, false, "zone", {"zone", "", "", ""}), 6.0);
    EXPECT_EQ(score(zone, false, "zone", {"", "", "zone", ""}), 3.0);
    EXPECT_EQ(score(zone, false, "zone", {"", "zone", "", ""}), 2.0);
    // Body occurrences count half each, non-overlapping, up to six.
    EXPECT_EQ(score(zone, false, "zone", {"", "", "", "zone zone zone zone zone"}), 2.5);
    EXPECT_EQ(score(zone, false, "zone", {"", "", "", "zone zone zone zone zone zone zone zone zone"}), 3.0);
    // Matches are substrings, not whole words. "aaa" holds "aa" only once, because a second match
    // would overlap the first.
    EXPECT_EQ(score({"aa"}, false, "aa", {"", "", "", "aaa"}), 0.5);
    // No token found anywhere gives nullopt rather than a zero score.
    EXPECT_EQ(score(zone, false, "zone", {"z", "", "", "zon"}), std::nullopt);

    // Two tokens, one matched: raw × (0.6 × 1/2 + 0.4).
    const std::vector<std::string> two{"do", "hai"};
    // Only "hai" is found, so 6 × (0.6 × 1/2 + 0.4) = 4.2.
    EXPECT_DOUBLE_EQ(*score(two, false, "hai do", {"hai", "", "", ""}), 6.0 * 0.7);
    // The phrase in the title or search words adds 8, else in the body 3;
    // the summary plays no part.
    EXPECT_DOUBLE_EQ(*score(two, true, "hai do", {"hai do", "", "", ""}), 6.0 + 6.0 + 8.0);
    EXPECT_DOUBLE_EQ(*score(two, true, "hai do", {"", "", "", "hai do"}), 0.5 + 0.5 + 3.0);
    // A phrase in the summary adds nothing beyond its per-token weight, 2 + 2.
    EXPECT_DOUBLE_EQ(*score(two, true, "hai do", {"", "hai do", "", ""}), 2.0 + 2.0);
}

TEST(GuideSearch, FoldsBothSidesAndRanks) {
    const GuideSnapshot guide = index_of({
        article("sea", "Sea areas", "", "vung bien"),
        article("zones", "Vùng đánh bắt", "Draw a zone."),
        article("other", "Links"),
    });
    // "Vùng biển" folds to "vung bien". Article 0's search words hold both tokens and the phrase:
    // 3 + 3 + 8 = 14. Article 1's title holds only "vung": 6 × 0.7 = 4.2. Article 2 matches
    // nothing and is left out.
    auto hits = search_guide(guide->folded, "Vùng biển");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].index, 0u);  // search words "vung bien": 3 + 3 + phrase 8
    EXPECT_EQ(hits[1].index, 1u);
    auto upper = search_guide(guide->folded, "VÙNG");
    ASSERT_EQ(upper.size(), 2u);
    EXPECT_EQ(upper[0].index, 1u);  // title 6 before search words 3

    // A single token never earns the phrase bonus.
    EXPECT_DOUBLE_EQ(search_guide(guide->folded, "vung vung")[0].score, 6.0);
    // A lone character makes no token, and no tokens means no hits rather than every article.
    EXPECT_TRUE(search_guide(guide->folded, "v").empty());
    EXPECT_TRUE(search_guide(guide->folded, "... !").empty());
}

TEST(GuideSearch, EqualScoresKeepGuideOrderAndEightAreKept) {
    std::vector<GuideArticle> articles;
    for (int i = 0; i < 9; ++i) articles.push_back(article("a" + std::to_string(i), "Spot book"));
    // The nine "Spot book" titles each score 6. "best", inserted at index 4, also carries the
    // search word "spot" and scores 6 + 3 = 9.
    articles.insert(articles.begin() + 4, article("best", "Spot book", "", "spot"));
    const GuideSnapshot guide = index_of(std::move(articles));
    const auto hits = search_guide(guide->folded, "spot");
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[0].index, 4u);
    // Ties keep guide order, and the list stops at eight, so indices 8 and 9 fall out.
    const std::size_t expected[] = {4, 0, 1, 2, 3, 5, 6, 7};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(hits[i].index, expected[i]);
}

TEST(GuideTool, ArticleMode) {
    std::string long_body;
    for (int i = 0; i < 9001; ++i) long_body += "é";
    // Two articles share an id; lookup must return the first. The index is built in Thai.
    const GuideSnapshot guide = index_of(
        {article("nav-basics", "Map basics", long_body, "", "Map", "Pan and zoom."),
         article("nav-basics", "Second with the same id")},
        UiLanguage::thai);

    // The id is trimmed of spaces and the newline before lookup, and the query is ignored once an
    // id names an article.
    auto found = run_tool(guide, R"({"article_id":"  nav-basics \n","query":"zone"})", UiLanguage::vietnamese);
    ASSERT_TRUE(found) << found.error();
    // The summary line uses the language passed to the tool, Vietnamese here. The value's
    // "language" reports the index's language, "th".
    EXPECT_EQ(found->summary, "Hướng dẫn: Map basics");
    const auto& value = found->value;
    EXPECT_EQ(value["id"], "nav-basics");
    EXPECT_EQ(value["group"], "Map");
    EXPECT_EQ(value["language"], "th");
    EXPECT_EQ(value["summary"], "Pan and zoom.");
    const std::string body = value["body"];
    // The body is cut to 9000 characters and "…" is appended, making 9001 characters. The ellipsis
    // is three bytes in UTF-8.
    EXPECT_EQ(count_chars(body), 9001u);
    EXPECT_EQ(body.substr(body.size() - 3), "…");
    // nlohmann's default object keeps its keys sorted, so "body" is expected first.
    EXPECT_EQ(value.dump().substr(0, 8), R"({"body":)");

    // Lookup is case-sensitive, and the message repeats the id as given.
    auto missing = run_tool(guide, R"({"article_id":"NAV-BASICS"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no guide article NAV-BASICS");
}

TEST(GuideTool, SearchMode) {
    std::vector<GuideArticle> articles;
    for (int i = 0; i < 9; ++i) {
        articles.push_back(article("s" + std::to_string(i), "Spot " + std::to_string(i),
                                   std::string(4000, 'x'), "", "Spots", "Sum " + std::to_string(i)));
    }
    const GuideSnapshot guide = index_of(std::move(articles));
    // A blank article_id counts as absent, so the query decides. The query is trimmed before it is
    // used and echoed.
    auto result = run_tool(guide, R"({"article_id":"  ","query":"  spot "})");
    ASSERT_TRUE(result) << result.error();
    // All nine articles score alike, so guide order makes "Spot 0" the top hit named in the
    // summary.
    EXPECT_EQ(result->summary, "Guide: Spot 0");
    const auto& value = result->value;
    EXPECT_EQ(value["query"], "spot");
    EXPECT_EQ(value["language"], "en");
    ASSERT_EQ(value["matches"].size(), 3u);
    EXPECT_EQ(value["matches"][0].size(), 4u);
    // The first three of the eight hits come in full, with four fields each and bodies cut to 3500
    // characters plus the three-byte "…". The other five go under "more" with only id, summary and
    // title.
    EXPECT_EQ(value["matches"][0]["body"].get<std::string>().size(), 3500u + 3);
    ASSERT_EQ(value["more"].size(), 5u);
    // s7 is the eighth and last hit kept.
    EXPECT_EQ(value["more"][4], (nlohmann::json{{"id", "s7"}, {"summary", "Sum 7"}, {"title", "Spot 7"}}));

    auto few = run_tool(guide, R"({"query":"Spot 3"})");
    ASSERT_TRUE(few);
    // Only the type of "more" is checked here.
    EXPECT_TRUE(few->value["more"].is_array());

    auto none = run_tool(guide, R"({"query":"x"})", UiLanguage::vietnamese);
    ASSERT_TRUE(none);
    // "x" makes no token, so nothing matches. The summary follows the tool's language, while the
    // hint stays English and no language key appears.
    EXPECT_EQ(none->summary, "Không tìm thấy bài hướng dẫn phù hợp");
    EXPECT_EQ(none->value.dump(),
              R"({"hint":"No article matched. Try other or English keywords, or call app_guide without )"
              R"(arguments for the table of contents.","matches":[],"query":"x"})");
}

TEST(GuideTool, ContentsMode) {
    // Groups are compared exactly, so "Map" and "map" stay apart. Groups are listed in order of
    // first appearance, and articles keep guide order, which is why "c" joins "a" even though "b"
    // sits between them.
    const GuideSnapshot guide = index_of({
        article("a", "A", "", "", "Map"),
        article("b", "B", "", "", "map"),
        article("c", "C", "", "", "Map"),
    });
    // JSON null, an array, an empty object, blank strings and a non-string query all fall through
    // to the contents rather than to an error.
    for (const char* arguments : {"null", "[]", "{}", R"({"article_id":"","query":"  "})", R"({"query":5})"}) {
        auto result = run_tool(guide, arguments);
        ASSERT_TRUE(result) << arguments;
        EXPECT_EQ(result->summary, "Opened the guide contents");
        EXPECT_EQ(result->value.dump(),
                  R"({"contents":[{"articles":[{"id":"a","title":"A"},{"id":"c","title":"C"}],"group":"Map"},)"
                  R"({"articles":[{"id":"b","title":"B"}],"group":"map"}],"language":"en"})")
            << arguments;
    }
}

TEST(GuideTool, NoGuideAndEmptyGuide) {
    // A missing snapshot is an error, not empty contents. Vietnamese gets Vietnamese text, while
    // simplified Chinese gets the English text.
    auto missing = run_tool(nullptr, "{}", UiLanguage::vietnamese);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Chưa tải được sách hướng dẫn trong cửa sổ này.");
    EXPECT_EQ(run_tool(nullptr, "{}", UiLanguage::simplified_chinese).error(),
              "The user guide is not loaded in this window.");

    // A loaded but empty guide succeeds and returns empty lists.
    const GuideSnapshot empty = index_of({});
    auto contents = run_tool(empty, "{}");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->value.dump(), R"({"contents":[],"language":"en"})");
    auto search = run_tool(empty, R"({"query":"zone"})");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->value["matches"].empty());
}

TEST(SetGuide, StoresAndReplacesTheIndex) {
    GuideSlot slot;
    // lock() yields a Result whose value is the guard; the guard is moved out and handed to
    // snapshot_guide. A new slot holds no guide.
    EXPECT_EQ(snapshot_guide(std::move(slot.lock()).value()), nullptr);

    // The call returns the number of stored articles, and the tag "en-US" selects English.
    auto stored = assistant_set_guide(slot, "en-US", {article("a", "Links"), article("b", "Zones")});
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, 2u);
    const GuideSnapshot first = snapshot_guide(std::move(slot.lock()).value());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->language, UiLanguage::english);
    // The index keeps a lowercased copy of each title.
    EXPECT_EQ(first->folded[1].title, "zones");

    // A turn's snapshot outlives the replacement.
    ASSERT_TRUE(assistant_set_guide(slot, std::nullopt, {}));
    const GuideSnapshot second = snapshot_guide(std::move(slot.lock()).value());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->articles.empty());
    EXPECT_EQ(second->language, UiLanguage::vietnamese);
    // The earlier snapshot still holds its two articles after the slot moved on.
    EXPECT_EQ(first->articles.size(), 2u);
}

TEST(SetGuide, Limits) {
    GuideSlot slot;
    ASSERT_TRUE(assistant_set_guide(slot, std::nullopt, {article("keep", "Kept")}));

    // A thousand identical articles are accepted, repeated ids included. The 1001st article causes
    // a refusal.
    std::vector<GuideArticle> thousand(1000, article("i", "t"));
    EXPECT_EQ(*assistant_set_guide(slot, std::nullopt, thousand), 1000u);
    thousand.push_back(article("", ""));
    auto too_many = assistant_set_guide(slot, std::nullopt, thousand);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "too many guide articles");

    // 8,000,000 bytes over id, title, summary, body and search; the group
    // does not count.
    GuideArticle big = article("id", "title", std::string(8'000'000 - 2 - 5 - 7 - 6, 'b'), "search",
                               std::string(100'000, 'g'), "summary");
    EXPECT_EQ(*assistant_set_guide(slot, std::nullopt, {big}), 1u);
    // One more body byte goes over the limit.
    big.body += "b";
    auto too_large = assistant_set_guide(slot, std::nullopt, {big});
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error(), "the guide is too large");

    // Both refusals left the last stored guide in place.
    const GuideSnapshot kept = snapshot_guide(std::move(slot.lock()).value());
    ASSERT_EQ(kept->articles.size(), 1u);
    EXPECT_EQ(kept->articles[0].title, "title");
}

TEST(SetGuide, PoisonedLockRefusesAndKeepsTheSlot) {
    GuideSlot slot;
    ASSERT_TRUE(assistant_set_guide(slot, std::nullopt, {article("a", "A")}));
    const GuideSnapshot before = snapshot_guide(std::move(slot.lock()).value());
    // Throwing while the guard is alive unwinds through it, and the slot is then expected to be
    // poisoned. The catch lets the test go on.
    try {
        auto guard = slot.lock();
        ASSERT_TRUE(guard);
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    auto refused = assistant_set_guide(slot, std::nullopt, {article("b", "B")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "assistant lock poisoned");
    // After poisoning, both setting and locking fail with the same message, while the snapshot
    // taken before can still be read.
    EXPECT_EQ(slot.lock().error(), "assistant lock poisoned");
    EXPECT_EQ(before->articles[0].id, "a");
}

}  // namespace
}  // namespace sondrel
