// What the assistant makes of the AI gateway's reports: token counts, the
// billing refusal, the texts of failed answers and error events, and the
// one shared client, tried against the fake backend over loopback.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "assistant/gateway/gateway_client.hpp"
#include "assistant/gateway/gateway_error_text.hpp"
#include "assistant/gateway/gateway_readers.hpp"
#include "http/http_request.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using L = UiLanguage;

// Expected texts shared by several rows below; kNoAccessVi is the Vietnamese wording of
// kNoAccessEn.
constexpr const char* kNoAnswerEn = "The AI Assistant could not answer. Try again in a few minutes.";
constexpr const char* kOverloadedEn = "The AI service is overloaded. Try again in a few minutes.";
constexpr const char* kOutOfFishEn = "You are out of fish for the AI Assistant. Top up fish to continue.";
constexpr const char* kPlanEn = "Your plan does not include the AI Assistant. See the plans that do.";
constexpr const char* kNoAccessEn = "This account has no Sondrel AI access yet. Contact support to subscribe.";
constexpr const char* kNoAccessVi = "Tài khoản chưa có quyền dùng Sondrel AI. Liên hệ hỗ trợ để đăng ký.";
constexpr const char* kRateLimitedEn = "The assistant is rate limited. Wait a moment and ask again.";
constexpr const char* kTooLongEn = "The AI took too long to answer. Try again with a shorter question.";
constexpr const char* kModelEn = "The AI model set on the server is unavailable. Contact your administrator.";

// Only non-empty fields go in, so body("") dumps "{}" and body(code) carries no message.
std::string body(const std::string& code, const std::string& message = "") {
    json value = json::object();
    if (!code.empty()) value["errorCode"] = code;
    if (!message.empty()) value["message"] = message;
    return value.dump();
}

// Every row of the table, first match wins.
TEST(GatewayHttpError, RowsInOrder) {
    struct Case {
        int status;
        std::string body;
        UiLanguage language;
        std::string text;
    };
    // Rows cover each UI language and bodies that are not JSON ("<html>", ""). 429 gives the
    // rate-limited text for any code but the billing and quota ones, even ai_not_configured, which
    // gives its own text with 500. Messages that name a provider (CLAUDE-3, OpenAI) fall back to
    // kNoAnswerEn. Other messages are shown unchanged, trailing spaces kept, and so is a message
    // whose code is unknown (418).
    const Case cases[] = {
        // 1: 401 whatever the body says
        {401, body("fish_insufficient", "x"), L::english,
         "Your session has expired or you are not signed in. Sign in again to use the AI Assistant."},
        {401, "<html>", L::vietnamese,
         "Phiên đăng nhập đã hết hạn hoặc chưa đăng nhập. Đăng nhập lại để dùng Trợ lý AI."},
        // 2-6: billing and quota codes win over the statuses below them, 429 too
        {429, body("fish_insufficient"), L::english, kOutOfFishEn},
        {402, body("fish_insufficient"), L::thai, "ปลาสำหรับผู้ช่วย AI หมดแล้ว เติมปลาเพื่อใช้งานต่อ"},
        {429, body("plan_feature_required"), L::english, kPlanEn},
        {429, body("llm_call_limit_exceeded"), L::english, "This month's AI quota is used up."},
        {429, body("llm_token_limit_exceeded"), L::vietnamese, "Đã dùng hết hạn mức AI của tháng này."},
        {429, body("llm_request_in_progress"), L::english, "Another AI request is still running. Wait for it to finish."},
        {429, body("ai_quota_exhausted"), L::english,
         "The Sondrel server's AI account has run out of credit. Contact your administrator."},
        // 7: only with 403
        {403, body("password_change_required", "x"), L::english,
         "Change your password before using the AI Assistant (open AI Assistant connection)."},
        {400, body("password_change_required", "Đổi mật khẩu"), L::english, "Đổi mật khẩu"},
        {400, body("password_change_required"), L::english, "Sondrel server error 400"},
        // 8: the server's own (Vietnamese) text, in Vietnamese only
        {403, body("expired_subscription", "Gói đã hết hạn"), L::vietnamese, "Gói đã hết hạn"},
        {403, body("expired_subscription", "Gói đã hết hạn"), L::english, kNoAccessEn},
        {403, body("missing_subscription", "Gói đã hết hạn"), L::thai,
         "บัญชีนี้ยังไม่มีสิทธิ์ใช้ Sondrel AI กรุณาติดต่อฝ่ายสนับสนุนเพื่อสมัคร"},
        {403, body("pending_subscription"), L::vietnamese, kNoAccessVi},
        {403, body("cancelled_subscription", ""), L::vietnamese, kNoAccessVi},
        {403, body("disabled_subscription", "x"), L::english, kNoAccessEn},
        // 8 mended: a message that names a provider is never shown
        {403, body("expired_subscription", "Gói Claude đã hết hạn"), L::vietnamese, kNoAccessVi},
        {500, body("expired_subscription", "Gói đã hết hạn"), L::vietnamese, "Gói đã hết hạn"},
        // 9
        {429, body("ai_not_configured"), L::english, kRateLimitedEn},
        {429, body("whatever"), L::english, kRateLimitedEn},
        {429, "", L::english, kRateLimitedEn},
        // 10-13
        {500, body("ai_not_configured"), L::english,
         "AI is not configured on the Sondrel server yet. Contact your administrator."},
        {500, body("assistant_not_configured"), L::vietnamese,
         "Máy chủ Sondrel chưa được cấu hình AI. Liên hệ quản trị viên."},
        {500, body("ai_auth_failed"), L::english,
         "The AI key on the Sondrel server was rejected. Contact your administrator."},
        {500, body("assistant_auth_failed"), L::thai, "คีย์ AI บนเซิร์ฟเวอร์ Sondrel ไม่ถูกต้อง กรุณาติดต่อผู้ดูแลระบบ"},
        {500, body("ai_model_unavailable"), L::english, kModelEn},
        {504, body("assistant_model_unavailable"), L::english, kModelEn},
        {500, body("ai_overloaded"), L::english, kOverloadedEn},
        {504, body("assistant_overloaded"), L::english, kOverloadedEn},
        // 14-15
        {503, body("assistant_timeout"), L::english, kOverloadedEn},
        {529, "", L::vietnamese, "Dịch vụ AI đang quá tải. Thử lại sau ít phút."},
        {504, body("ai_error"), L::english, kTooLongEn},
        // 16-18
        {500, body("ai_timeout"), L::english, kTooLongEn},
        {502, body("assistant_timeout"), L::english, kTooLongEn},
        {500, body("ai_error"), L::english, kNoAnswerEn},
        {500, body("ai_failed"), L::english, kNoAnswerEn},
        {500, body("ai_unavailable"), L::english, kNoAnswerEn},
        {500, body("ai_stream_interrupted"), L::english,
         "The answer stopped before it was complete. Ask again for a full answer."},
        // 19-21
        {500, "", L::english, "Sondrel server error 500"},
        {502, "<html><body>Bad gateway</body></html>", L::english, "Sondrel server error 502"},
        {502, "<html>", L::vietnamese, "Máy chủ Sondrel trả lỗi 502"},
        {500, "", L::simplified_chinese, "Sondrel 服务器报错 500"},
        {500, "", L::traditional_chinese, "Sondrel 伺服器報錯 500"},
        {500, body("", "Model CLAUDE-3 failed"), L::english, kNoAnswerEn},
        {500, body("", "Upstream from OpenAI"), L::english, kNoAnswerEn},
        {500, body("", "Bảo trì hệ thống  "), L::english, "Bảo trì hệ thống  "},
        {418, body("AI_ERROR", "Teapot"), L::english, "Teapot"},  // codes are case-sensitive
    };
    // Each row is checked on its own; the message names status and body so a failing row can be
    // found.
    for (const Case& c : cases) {
        EXPECT_EQ(gateway_http_error(static_cast<std::uint16_t>(c.status), c.body, c.language), c.text)
            << c.status << " " << c.body;
    }
}

TEST(GatewayHttpError, WhereTheMessageComesFrom) {
    // A top-level message that is an empty string wins over /error/message.
    EXPECT_EQ(gateway_http_error(500, R"({"message":"","error":{"message":"inner"}})", L::english),
              "Sondrel server error 500");
    // With no top-level message, the nested /error/message is used.
    EXPECT_EQ(gateway_http_error(500, R"({"error":{"message":"inner"}})", L::english), "inner");
    // A top-level message that is a number is passed over, and the nested one is used.
    EXPECT_EQ(gateway_http_error(500, R"({"message":5,"error":{"message":"inner"}})", L::english), "inner");
    // An "error" that is a plain string has no message inside it, so the status text is used.
    EXPECT_EQ(gateway_http_error(500, R"({"error":"flat"})", L::english), "Sondrel server error 500");
    // Only the top-level errorCode names the code.
    EXPECT_EQ(gateway_http_error(500, R"({"code":"ai_error","message":"m"})", L::english), "m");
    // A numeric errorCode names no code, so the row falls through to the message.
    EXPECT_EQ(gateway_http_error(500, R"({"errorCode":7,"message":"m"})", L::english), "m");
}

// A body nested deeper than the strict reader goes is not JSON: reading it
// costs no deep recursion.
TEST(GatewayHttpError, DeeplyNestedBodyCountsAsNotJson) {
    // 100,000 nested arrays are well-formed JSON, but too deep for the reader, so only the status
    // decides the text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(gateway_http_error(500, deep, L::english), "Sondrel server error 500");
    // The message comes before the deep part, but the whole body is rejected, so "m" is not shown.
    const std::string deep_object = R"({"message":"m","x":)" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(gateway_http_error(500, deep_object, L::english), "Sondrel server error 500");
}

// Known codes map to fixed texts whatever the message says. An unknown code with an empty message
// gives kNoAnswerEn. Any other message is shown after a localized "AI Assistant: " prefix, unless
// it names a provider in any letter case.
TEST(GatewayErrorText, StreamErrors) {
    EXPECT_EQ(gateway_error_text("ai_failed", "m", L::english), kNoAnswerEn);
    EXPECT_EQ(gateway_error_text("assistant_overloaded", "m", L::english), kOverloadedEn);
    EXPECT_EQ(gateway_error_text("ai_stream_interrupted", "", L::thai), "คำตอบหยุดก่อนจบ ถามอีกครั้งเพื่อรับคำตอบที่สมบูรณ์");
    EXPECT_EQ(gateway_error_text("other", "", L::english), kNoAnswerEn);
    EXPECT_EQ(gateway_error_text("", "The input was too long", L::english), "AI Assistant: The input was too long");
    EXPECT_EQ(gateway_error_text("x", "Quá dài", L::vietnamese), "Trợ lý AI: Quá dài");
    EXPECT_EQ(gateway_error_text("x", "Too long", L::thai), "ผู้ช่วย AI: Too long");
    EXPECT_EQ(gateway_error_text("x", "rate limit at OpenAI", L::english), kNoAnswerEn);
    EXPECT_EQ(gateway_error_text("x", "OPENAI down", L::english), kNoAnswerEn);
}

TEST(ProviderMarkers, FullUnicodeLowerCasing) {
    struct Case {
        const char* text;
        bool mentions;
    };
    const Case cases[] = {
        {"Claude is busy", true},     {"ANTHROPIC", true},       {"gPt-4o", true},
        {"GPT4", false},              {"chatgpt", true},         {"Gemini 1.5", true},
        {"sonnet", true},             {"Magnum OPUS", true},     {"haiku", true},
        {"FABLE", true},              {"openai", true},          {"Bảo trì", false},
        {"", false},                  {"HAI\u212AU", true},  // KELVIN SIGN lowers to "k"
        {"GEM\u0130N\u0130", false},  // dotted capital I lowers to "i" + U+0307
        {"\u0130haiku", true},
    };
    for (const Case& c : cases) EXPECT_EQ(mentions_ai_provider(c.text), c.mentions) << c.text;
}

TEST(GatewayReaders, PointerU64TakesOnlyWholeNonNegativeNumbers) {
    // pointer_u64 follows a JSON pointer and accepts only integer JSON values that are not
    // negative: 12.0 (a float), -1 and the string "5" are rejected.
    const json value = json::parse(R"({"a":{"b":12},"f":12.0,"n":-1,"s":"5","big":18446744073709551615,"z":0})");
    EXPECT_EQ(pointer_u64(value, "/a/b"), 12U);
    // The largest 64-bit unsigned value comes back exactly.
    EXPECT_EQ(pointer_u64(value, "/big"), 18446744073709551615ULL);
    EXPECT_EQ(pointer_u64(value, "/z"), 0U);
    EXPECT_FALSE(pointer_u64(value, "/f"));
    EXPECT_FALSE(pointer_u64(value, "/n"));
    EXPECT_FALSE(pointer_u64(value, "/s"));
    EXPECT_FALSE(pointer_u64(value, "/missing"));
    // A pointer that runs through a number, or uses a name token on an array, gives nothing
    // instead of throwing.
    EXPECT_FALSE(pointer_u64(value, "/a/b/c"));
    EXPECT_FALSE(pointer_u64(json::array({1}), "/x"));
    // The empty pointer names the whole value; a signed integer 7 is accepted because it is not
    // negative.
    EXPECT_EQ(pointer_u64(json(std::int64_t{7}), ""), 7U);
}

TEST(GatewayReaders, FieldOrDetail) {
    // A top-level field counts unless it is null or absent; then the same key under "details" is
    // tried.
    const json error = json::parse(R"({"feature":null,"other":1,"details":{"feature":"f","other":2,"gone":null}})");
    EXPECT_EQ(*field_or_detail(error, "feature"), "f");  // a null at the top lets details count
    // A non-null top-level value wins over the one in details: 1, not 2.
    EXPECT_EQ(*field_or_detail(error, "other"), 1);
    EXPECT_EQ(field_or_detail(error, "gone"), nullptr);
    // When details is not an object, or the value itself is not an object, the result is nullptr.
    EXPECT_EQ(field_or_detail(json::parse(R"({"details":[1]})"), "feature"), nullptr);
    EXPECT_EQ(field_or_detail(json("text"), "feature"), nullptr);
}

TEST(GatewayReaders, BillingCode) {
    struct Case {
        const char* error;
        std::optional<BillingInfo> billing;
    };
    const std::string sixty(60, 'x');
    const std::string sixty_vi = std::string(50, 'a') + "ắắắắắắắắắắ";
    // The code comes from errorCode; "code" is read only when errorCode is absent, since a null or
    // numeric errorCode hides it. Codes are case-sensitive. The feature is trimmed, including the
    // ideographic space U+3000; a blank or non-string feature gives none.
    const Case cases[] = {
        {R"({"code":"fish_insufficient","details":{"feature":"  chat  "}})", BillingInfo{"fish_insufficient", "chat"}},
        {R"({"errorCode":"plan_feature_required","feature":"assistant"})", BillingInfo{"plan_feature_required", "assistant"}},
        {R"({"errorCode":5,"code":"fish_insufficient"})", std::nullopt},  // errorCode hides code
        {R"({"errorCode":null,"code":"fish_insufficient"})", std::nullopt},
        {R"({"errorCode":"FISH_INSUFFICIENT"})", std::nullopt},
        {R"({"errorCode":"fish_insufficient","feature":" \t\u3000 "})", BillingInfo{"fish_insufficient", std::nullopt}},
        {R"({"errorCode":"fish_insufficient","feature":7})", BillingInfo{"fish_insufficient", std::nullopt}},
        {R"({"errorCode":"fish_insufficient","feature":null,"details":{"feature":"d"}})",
         BillingInfo{"fish_insufficient", "d"}},
        {R"(["fish_insufficient"])", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_billing_code(json::parse(c.error)), c.billing) << c.error;

    // The feature is cut to 40 characters: 60 x's keep 40. The 50 a's plus 10 accented letters
    // keep the first 40 a's.
    auto cut = read_billing_code(json{{"errorCode", "plan_feature_required"}, {"feature", sixty}});
    ASSERT_TRUE(cut && cut->feature);
    EXPECT_EQ(*cut->feature, std::string(40, 'x'));
    auto cut_vi = read_billing_code(json{{"errorCode", "plan_feature_required"}, {"feature", sixty_vi}});
    ASSERT_TRUE(cut_vi && cut_vi->feature);
    EXPECT_EQ(*cut_vi->feature, std::string(40, 'a'));
    auto cut_inside = read_billing_code(json{{"errorCode", "plan_feature_required"},
                                             {"feature", std::string(38, 'a') + "ắắắắ"}});
    EXPECT_EQ(*cut_inside->feature, std::string(38, 'a') + "ắắ");  // characters, not bytes
}

TEST(GatewayReaders, BillingErrorTextSetsTheCallsBilling) {
    // billing_error_text returns the billing text and stores the parsed BillingInfo in the call
    // when the code is a billing one.
    GatewayCall call;
    call.language = L::english;
    EXPECT_EQ(billing_error_text(call, json::parse(R"({"code":"fish_insufficient"})")), kOutOfFishEn);
    EXPECT_EQ(call.billing, (BillingInfo{"fish_insufficient", std::nullopt}));
    EXPECT_EQ(billing_error_text(call, json::parse(R"({"code":"plan_feature_required","feature":"x"})")), kPlanEn);
    EXPECT_EQ(call.billing, (BillingInfo{"plan_feature_required", "x"}));
    // A code that is not a billing one gives no text, and call.billing keeps its earlier value.
    EXPECT_FALSE(billing_error_text(call, json::parse(R"({"code":"ai_error"})")));
    EXPECT_EQ(call.billing, (BillingInfo{"plan_feature_required", "x"}));  // left as it was
}

TEST(GatewayReaders, Usage) {
    struct Case {
        const char* usage;
        TokenUsage counts;
    };
    // Fields are uncached input, output, cached, cache writes and reasoning. Uncached is input
    // minus cached minus writes, floored at 0: 100-60-0 gives 40, and 100-80-30 gives 0. Floats
    // and negatives count as 0, and the largest values give 0 instead of wrapping.
    const Case cases[] = {
        {R"({"input_tokens":100,"input_tokens_details":{"cached_tokens":80,"cache_write_tokens":30}})",
         {0, 0, 80, 30, 0}},
        {R"({"input_tokens":100,"input_tokens_details":{"cached_tokens":60},"output_tokens":7,
             "output_tokens_details":{"reasoning_tokens":3}})",
         {40, 7, 60, 0, 3}},
        {R"({"input_tokens":12.0,"output_tokens":-1})", {0, 0, 0, 0, 0}},
        {R"({"input_tokens":-1,"input_tokens_details":{"cached_tokens":5}})", {0, 0, 5, 0, 0}},
        {R"({"input_tokens":18446744073709551615,"input_tokens_details":{"cached_tokens":18446744073709551615,
             "cache_write_tokens":18446744073709551615}})",
         {0, 0, 18446744073709551615ULL, 18446744073709551615ULL, 0}},
        {R"({"input_tokens":10,"input_tokens_details":{"cached_tokens":4,"cache_write_tokens":6}})", {0, 0, 4, 6, 0}},
    };
    for (const Case& c : cases) {
        GatewayCall call;
        // Starting every count at 9 shows that an object usage replaces all five counts, with 0
        // for any that are absent.
        call.usage = {9, 9, 9, 9, 9};
        read_gateway_usage(call, json{{"usage", json::parse(c.usage)}});
        EXPECT_EQ(call.usage, c.counts) << c.usage;
    }
}

TEST(GatewayReaders, ModelAndOutputReplaceOnlyWhenWellFormed) {
    GatewayCall call;
    // An object value with a string model, an array output and an object usage fills all three.
    read_gateway_usage(call, json::parse(R"({"model":"m-1","output":[{"type":"message"}],"usage":{"output_tokens":2}})"));
    EXPECT_EQ(call.model, "m-1");
    ASSERT_TRUE(call.output);
    EXPECT_EQ(call.output->size(), 1U);
    EXPECT_EQ(call.usage.output_tokens, 2U);

    // An empty model, an output that is an object and a usage that is not an object each leave the
    // earlier value.
    read_gateway_usage(call, json::parse(R"({"model":"","output":{},"usage":[1]})"));
    EXPECT_EQ(call.model, "m-1");  // an empty model leaves the earlier one
    EXPECT_EQ(call.output->size(), 1U);
    EXPECT_EQ(call.usage.output_tokens, 2U);

    // A numeric model is also ignored, but an empty output array does replace the earlier output.
    read_gateway_usage(call, json::parse(R"({"model":5,"output":[]})"));
    EXPECT_EQ(call.model, "m-1");
    EXPECT_TRUE(call.output->empty());

    read_gateway_usage(call, json("not an object"));
    EXPECT_EQ(call.model, "m-1");
}

TEST(GatewayClient, ConcurrentFirstUsersShareOneClient) {
    std::vector<const http::Client*> seen(8, nullptr);
    std::vector<std::thread> users;
    // Eight threads make their first call to gateway_client() at the same time; all must get the
    // same pointer.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        users.emplace_back([&seen, i] { seen[i] = gateway_client().get(); });
    }
    for (std::thread& user : users) user.join();
    EXPECT_EQ(std::set<const http::Client*>(seen.begin(), seen.end()).size(), 1U);
    ASSERT_NE(seen[0], nullptr);
    // The shared client connects within 15 s, allows 300 s per request, and sets no user agent.
    EXPECT_EQ(gateway_client()->options().connect_timeout, std::chrono::seconds(15));
    EXPECT_EQ(gateway_client()->options().request_timeout, std::chrono::seconds(300));
    EXPECT_FALSE(gateway_client()->options().user_agent);
}

TEST(GatewayClient, SendsWhatTheBuilderWasGiven) {
    testing::FakeBackend backend;
    // The fake backend answers over loopback with one completed event as a stream.
    backend.answer("POST", "/api/v1/ai/responses",
                   testing::FakeAnswer::events({testing::sse_event(R"({"type":"response.completed"})")}));
    http::Outcome outcome = http::new_http_request(gateway_client(), "POST", backend.base_url() + "/api/v1/ai/responses")
                                .bearer_auth("secret-token")
                                .accept("text/event-stream")
                                .header("x-conversation-id", "c1")
                                .header("x-turn-id", "t1")
                                .json_body(json{{"stream", true}, {"model", "assistant"}})
                                .send();
    ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    EXPECT_EQ(outcome.response().status(), 200);
    const auto sent = backend.requests_to("/api/v1/ai/responses");
    ASSERT_EQ(sent.size(), 1U);
    // Each builder call becomes a header. json_body sets the JSON content type and dumps keys in
    // sorted order, so "model" comes before "stream".
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(*sent[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(*sent[0].header("x-conversation-id"), "c1");
    EXPECT_EQ(*sent[0].header("x-turn-id"), "t1");
    EXPECT_EQ(*sent[0].header("Content-Type"), "application/json");
    // With no user agent configured, the request carries no User-Agent header at all.
    EXPECT_EQ(sent[0].header("User-Agent"), nullptr);
    EXPECT_EQ(sent[0].body, R"({"model":"assistant","stream":true})");
}

TEST(GatewayClient, BadAddressOrHeaderFailsWhenSent) {
    testing::FakeBackend backend;
    // Building with a bad URL or a header containing CRLF does not fail; the failure shows up only
    // at send.
    http::RequestBuilder bad_url = http::new_http_request(gateway_client(), "GET", "not a url");
    http::Outcome sent = bad_url.send();
    EXPECT_FALSE(sent.ok());
    http::RequestBuilder bad_header =
        http::new_http_request(gateway_client(), "GET", backend.base_url() + "/x").header("x-turn-id", "a\r\nb: c");
    EXPECT_FALSE(bad_header.send().ok());
    // Neither bad request reached the backend.
    EXPECT_TRUE(backend.requests().empty());
}

TEST(GatewayClient, PerRequestLimitReplacesTheWholeRequestLimit) {
    testing::FakeBackend backend;
    testing::FakeAnswer slow = testing::FakeAnswer::json(200, "{}");
    // The server waits 2000 ms before headers. The 200 ms limit set on the request replaces the
    // client's 300 s, so the send fails with a timeout.
    slow.delay_before_headers = std::chrono::milliseconds(2000);
    backend.answer("GET", "/api/v1/ai/status", slow);
    http::Outcome outcome = http::new_http_request(gateway_client(), "GET", backend.base_url() + "/api/v1/ai/status")
                                .timeout(std::chrono::milliseconds(200))
                                .send();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().kind, http::FailureKind::timeout);
}

}  // namespace
}  // namespace sondrel
