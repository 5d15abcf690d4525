// The assistant's status against the fake backend: one GET with the
// session's token, never a refresh after a 401, and always an answer with
// the text to show.
#include "assistant/gateway/assistant_status.hpp"

#include <gtest/gtest.h>

#include "assistant/recording_app.hpp"
#include "sondrel_auth/session_test_support.hpp"

namespace sondrel::testing {
namespace {

using namespace std::chrono_literals;

// requests_to matches on this bare path, while the recorded target also carries the query
// ?model=assistant.
constexpr const char* kStatus = "/api/v1/ai/status";

// Tests start signed out unless they call sign_in. Its argument sets how long the session's token
// lasts, and 10 is short enough that a refresh must come first.
class AssistantStatusTest : public SessionFixture {
protected:

    // Runs one status check against the fake backend and returns the ordered JSON the page
    // receives. limit caps how long the check may wait.
    nlohmann::ordered_json status(UiLanguage language = UiLanguage::english,
                                  std::chrono::milliseconds limit = kStatusTimeLimit) {
        return assistant_status_json(assistant_status(*auth, language, client, limit));
    }

    // Sets the reply to the next GET of the status path. A later call takes effect for the
    // following request, as the billing test relies on.
    void answer(int code, std::string body, std::string content_type = "application/json") {
        FakeAnswer fake;
        fake.status = code;
        fake.body = std::move(body);
        fake.content_type = std::move(content_type);
        backend.answer("GET", kStatus, fake);
    }

    std::shared_ptr<http::Client> client = gateway_test_client();
};

TEST_F(AssistantStatusTest, SignedOutSendsNothing) {
    // Signed out, the whole answer is fixed: the backend URL, false flags, null model and
    // provider, the sign-in message and a null billing code, in this key order.
    EXPECT_EQ(status().dump(), R"({"backendUrl":")" + backend.base_url() +
                                   R"(","reachable":false,"signedIn":false,"configured":false,"model":null,)"
                                   R"("provider":null,"message":"Sign in to your Sondrel account to use the AI )"
                                   R"(Assistant.","billingCode":null})");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AssistantStatusTest, AConfiguredAssistant) {
    sign_in(3600);
    // Keys the status check does not use, such as extra, are ignored.
    answer(200, R"({"result":{"configured":true,"model":"assistant-large","provider":"p","extra":1}})");
    const auto answer_json = status();
    EXPECT_EQ(answer_json["reachable"], true);
    EXPECT_EQ(answer_json["signedIn"], true);
    EXPECT_EQ(answer_json["configured"], true);
    EXPECT_EQ(answer_json["model"], "assistant-large");
    EXPECT_EQ(answer_json["provider"], "p");
    EXPECT_TRUE(answer_json["message"].is_null());
    const auto sent = backend.requests_to(kStatus);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    // The query names the model being asked about, although the fake answers on the bare path.
    EXPECT_EQ(sent[0].target, "/api/v1/ai/status?model=assistant");
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(*sent[0].header("Accept"), "application/json");
    EXPECT_TRUE(sent[0].body.empty());
}

TEST_F(AssistantStatusTest, ConfiguredOnlyWhenTheServerSaysTrue) {
    sign_in(3600);
    // A string "true", a missing flag and a body that is not JSON all count as not configured and
    // get the same message.
    for (const char* body : {R"({"result":{"configured":"true","model":""}})", R"({"result":{}})", "not json"}) {
        answer(200, body);
        const auto answer_json = status();
        EXPECT_EQ(answer_json["signedIn"], true) << body;
        EXPECT_EQ(answer_json["configured"], false) << body;
        EXPECT_EQ(answer_json["message"], "AI is not configured on the Sondrel server yet. Contact your administrator.");
    }
    answer(200, R"({"result":{"configured":false,"model":""}})");
    // model is copied from the result even when configured is false.
    EXPECT_EQ(status()["model"], "") << "an empty model name is still a name";
}

TEST_F(AssistantStatusTest, AnAnswerOverTheSizeLimitIsNotRead) {
    sign_in(3600);
    // Padding with kMaxStatusBody bytes pushes the body past the limit. The valid result at its
    // start is therefore not used: the server counts as reachable but not configured.
    answer(200, R"({"result":{"configured":true},"pad":")" + std::string(kMaxStatusBody, 'x') + R"("})");
    const auto answer_json = status();
    EXPECT_EQ(answer_json["reachable"], true);
    EXPECT_EQ(answer_json["configured"], false);
}

TEST_F(AssistantStatusTest, BillingRefusalsCountAsSignedIn) {
    sign_in(3600);
    // 402 and 403 refusals carry an errorCode that becomes billingCode and picks the message,
    // while signedIn stays true.
    answer(402, R"({"errorCode":"fish_insufficient"})");
    auto answer_json = status();
    EXPECT_EQ(answer_json["reachable"], true);
    EXPECT_EQ(answer_json["signedIn"], true);
    EXPECT_EQ(answer_json["billingCode"], "fish_insufficient");
    EXPECT_EQ(answer_json["message"], "You are out of fish for the AI Assistant. Top up fish to continue.");

    answer(403, R"({"errorCode":"plan_feature_required"})");
    answer_json = status();
    EXPECT_EQ(answer_json["billingCode"], "plan_feature_required");
    EXPECT_EQ(answer_json["message"], "Your plan does not include the AI Assistant. See the plans that do.");
}

TEST_F(AssistantStatusTest, A401AsksToSignInWithoutARefresh) {
    sign_in(3600);
    // A refresh answer is ready only so that the test can show it is never requested.
    backend.answer("POST", "/api/v1/auth/refresh", token_answer("access-2", "refresh-2", kStartSeconds + 7200));
    answer(401, "{}");
    const auto answer_json = status();
    EXPECT_EQ(answer_json["reachable"], true);
    EXPECT_EQ(answer_json["signedIn"], false);
    EXPECT_EQ(answer_json["message"], "Sign in to your Sondrel account to use the AI Assistant.");
    EXPECT_TRUE(backend.requests_to("/api/v1/auth/refresh").empty());
}

TEST_F(AssistantStatusTest, InvalidBytesInAnErrorBodyStillGiveAText) {
    sign_in(3600);
    // Each of the two invalid bytes becomes U+FFFD, encoded as EF BF BD, in the message, even
    // though the content type is text/plain.
    answer(500, "{\"message\":\"l\xff\xfei\"}", "text/plain");
    EXPECT_EQ(status()["message"], "l\xef\xbf\xbd\xef\xbf\xbdi");
}

TEST_F(AssistantStatusTest, ASilentGatewayIsUnreachableAfterTheLimit) {
    sign_in(3600);
    FakeAnswer slow = FakeAnswer::json(200, R"({"result":{"configured":true}})");
    // Headers arrive after 2 s while the limit is 200 ms, so the check gives up and reports
    // unreachable.
    slow.delay_before_headers = 2s;
    backend.answer("GET", kStatus, slow);
    const auto answer_json = status(UiLanguage::english, 200ms);
    EXPECT_EQ(answer_json["reachable"], false);
    EXPECT_EQ(answer_json["message"],
              "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.");
}

TEST_F(AssistantStatusTest, ASessionThatCannotBeRenewedIsUnreachable) {
    // The ten-second token needs renewing before the GET. The refresh fails with 502, so no status
    // request is sent and the message comes in the chosen language.
    sign_in(10);
    backend.answer("POST", "/api/v1/auth/refresh", FakeAnswer::json(502, "{}"));
    const auto answer_json = status(UiLanguage::simplified_chinese);
    EXPECT_EQ(answer_json["reachable"], false);
    EXPECT_EQ(answer_json["message"], "连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。");
    EXPECT_TRUE(backend.requests_to(kStatus).empty());
}

}  // namespace
}  // namespace sondrel::testing
