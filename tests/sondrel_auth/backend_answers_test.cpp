// The base address rule and the two shared answer shapes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "product/backend_address.hpp"
#include "sondrel_auth/backend_answers.hpp"
#include "sondrel_auth/backend_base_url.hpp"

namespace sondrel {
namespace {

TEST(BackendBaseUrl, AcceptsSecureOrLoopbackAddressesOnly) {
    const std::string fallback(kBuiltInBackendBaseUrl);
    struct Case {
        std::optional<std::string_view> value;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, fallback},
        {"", fallback},
        {"   ", fallback},
        {"///", fallback},
        {"https://api.example.com", "https://api.example.com"},
        {" https://api.example.com/v2/// ", "https://api.example.com/v2"},
        {"http://localhost:8080/base/", "http://localhost:8080/base"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://api.example.com", fallback},
        {"http://127.0.0.2", fallback},
        {"http://localhost.example.com", fallback},
        {"https://user@api.example.com", fallback},
        {"https://api.example.com/?q=1", fallback},
        {"https://api.example.com/#top", fallback},
        {"HTTPS://api.example.com", fallback},
        {"Http://localhost", fallback},
        {"ftp://api.example.com", fallback},
        {"api.example.com", fallback},
    };
    for (const Case& c : cases) {
        // The failure message shows the input, or "(unset)" for the absent value.
        EXPECT_EQ(backend_base_url_from(c.value), c.expected) << (c.value ? std::string(*c.value) : "(unset)");
    }
}

// Each call must read SONDREL_BACKEND_URL again, with no caching: a value with a byte that is not
// valid text falls back, and so does a removed variable. The variable is unset at the end so that
// later tests see the built-in address.
TEST(BackendBaseUrl, ReadsTheEnvironmentOnEveryCall) {
    ::setenv("SONDREL_BACKEND_URL", "http://localhost:1234/", 1);
    EXPECT_EQ(backend_base_url(), "http://localhost:1234");
    ::setenv("SONDREL_BACKEND_URL", "https://other.example", 1);
    EXPECT_EQ(backend_base_url(), "https://other.example");
    ::setenv("SONDREL_BACKEND_URL", "https://bad\xff.example", 1);
    EXPECT_EQ(backend_base_url(), kBuiltInBackendBaseUrl);
    ::unsetenv("SONDREL_BACKEND_URL");
    EXPECT_EQ(backend_base_url(), kBuiltInBackendBaseUrl);
}

// Passed in as the clock, so that expiry arithmetic does not depend on the real time.
UtcTime fixed_now() { return UtcTime(std::chrono::seconds(1'700'000'000)); }

TEST(TokenAnswer, ReadsTokensExpiryAndUser) {
    const auto body = nlohmann::json::parse(R"({"result":{"accessToken":"a","refreshToken":"r",
        "accessTokenExpiresAt":"2023-11-14T22:23:20+01:00","user":{"id":7}}})");
    std::optional<TokenAnswer> answer = parse_token_answer(body, fixed_now);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->access_token, "a");
    EXPECT_EQ(answer->refresh_token, "r");
    // The expiry is read as an instant with its +01:00 offset, giving 3000 s before fixed_now.
    EXPECT_EQ(answer->access_expires_at, 1'699'997'000);
    EXPECT_EQ(answer->user, nlohmann::json({{"id", 7}}));
}

TEST(TokenAnswer, UnreadableExpiryIsTenMinutesFromNow) {
    // The expiry field absent, null, a number, and a string that is not a time; in every case the
    // expiry becomes fixed_now plus 600 s.
    for (const char* expiry : {"", R"(,"accessTokenExpiresAt":null)", R"(,"accessTokenExpiresAt":1700000600)",
                               R"(,"accessTokenExpiresAt":"tomorrow")"}) {
        const auto body =
            nlohmann::json::parse(std::string(R"({"result":{"accessToken":"a","refreshToken":"r")") + expiry + "}}");
        std::optional<TokenAnswer> answer = parse_token_answer(body, fixed_now);
        ASSERT_TRUE(answer) << expiry;
        EXPECT_EQ(answer->access_expires_at, 1'700'000'600) << expiry;
        // With no user object in the answer, user stays null rather than failing the parse.
        EXPECT_TRUE(answer->user.is_null());
    }
}

TEST(TokenAnswer, NeedsBothTokensAsStrings) {
    // Cases: not an object, an array, tokens outside "result", "result" not an object, no refresh
    // token, and a refresh token that is a number.
    for (const char* text : {"null", "[]", R"({"accessToken":"a","refreshToken":"r"})", R"({"result":"x"})",
                             R"({"result":{"accessToken":"a"}})", R"({"result":{"accessToken":"a","refreshToken":5}})"}) {
        EXPECT_FALSE(parse_token_answer(nlohmann::json::parse(text), fixed_now)) << text;
    }
}

TEST(ErrorAnswer, RejectionsAndFailures) {
    // A 4xx answer is a Rejection; an errorCode that is not a string becomes empty, as does a
    // missing message.
    const ErrorAnswer no_code = parse_error_answer(401, nlohmann::json::parse(R"({"errorCode":5})"));
    ASSERT_TRUE(std::holds_alternative<Rejection>(no_code));
    EXPECT_EQ(std::get<Rejection>(no_code).error_code, "");
    EXPECT_EQ(std::get<Rejection>(no_code).message, "");

    const ErrorAnswer coded =
        parse_error_answer(400, nlohmann::json::parse(R"({"errorCode":"invalid_credentials","message":"no"})"));
    EXPECT_EQ(std::get<Rejection>(coded).error_code, "invalid_credentials");
    EXPECT_EQ(std::get<Rejection>(coded).message, "no");

    // A 5xx answer with no body gets the message "HTTP" plus its status; an empty message string
    // falls back the same way.
    EXPECT_EQ(std::get<ServerFailure>(parse_error_answer(503, nullptr)).message, "HTTP 503");
    EXPECT_EQ(std::get<ServerFailure>(parse_error_answer(500, nlohmann::json::parse(R"({"message":"maintenance"})")))
                  .message,
              "maintenance");
    EXPECT_EQ(std::get<ServerFailure>(parse_error_answer(502, nlohmann::json::parse(R"({"message":""})"))).message,
              "HTTP 502");
    // A redirect status is not treated as a rejection either: it is reported as a ServerFailure.
    EXPECT_EQ(std::get<ServerFailure>(parse_error_answer(302, nullptr)).message, "HTTP 302");
}

}  // namespace
}  // namespace sondrel
