// The administrator sign-in against a TLS fake of the account API host:
// the request byte for byte, which answers count as refusals, and a
// password that never follows a redirect to another host.
#include <gtest/gtest.h>

#include <string>

#include "core_api/desktop_api.hpp"
#include "core_api/desktop_login.hpp"
#include "core_api/maker_fake.hpp"
#include "core_api/maker_service.hpp"

namespace sondrel {
namespace {

using nlohmann::ordered_json;
using testing::FakeAnswer;
using testing::FakeBackend;

// The same path that desktop_api refuses; the sign-in reaches it only through desktop_login.
constexpr const char* kLoginPath = "/api/v2/auth/admin/login";

// The foreign fake exists only so a test can prove the password never reaches it.
class DesktopLogin : public ::testing::Test {
protected:
    FakeBackend account{testing::FakeBackendOptions::with_tls({"account.halvoria.com"})};
    FakeBackend elsewhere{testing::FakeBackendOptions::with_tls({"collector.example.net"})};
    std::unique_ptr<testing::MakerClient> maker = testing::maker_client_for({
        {"account.halvoria.com:443", &account},
        {"collector.example.net:443", &elsewhere},
    });

    // Every sign-in targets kMakerAccountApiOrigin, whose name the fixture's client routes to the
    // account fake.
    Result<ordered_json> login(std::string_view user, std::string_view password) {
        return desktop_login(maker->client, kMakerAccountApiOrigin, user, password);
    }
};

TEST_F(DesktopLogin, SendsTheSignInByteForByte) {
    account.answer("POST", kLoginPath, FakeAnswer::json(200, R"({"result":{"token":"t"},"errorCode":1000})"));
    const auto answer = login("  captain@halvoria.com \t", " p \"w\" ");
    ASSERT_TRUE(answer) << answer.error();
    // Passed on unchanged, in the order the host wrote it.
    EXPECT_EQ(answer->dump(), R"({"result":{"token":"t"},"errorCode":1000})");

    ASSERT_EQ(account.requests().size(), 1u);
    const auto sent = account.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, kLoginPath);
    EXPECT_EQ(sent.body, R"({"deviceInfo":"desktop:linux:)" + maker_user_agent() +
                             R"(","platform":"desktop","pwd":" p \"w\" ","usr":"captain@halvoria.com"})");
    EXPECT_EQ(*sent.header("Accept"), "application/json");
    EXPECT_EQ(*sent.header("Content-Type"), "application/json");
    EXPECT_EQ(*sent.header("User-Agent"), maker_user_agent());
    EXPECT_EQ(desktop_device_info(), "desktop:linux:" + maker_user_agent());
    EXPECT_TRUE(maker_user_agent().starts_with("Mozilla/5.0 (X11; Linux x86_64)"));
}

// An empty or whitespace-only user, or an empty password, is refused before any request. The
// single request counted at the end is the spaces-only password.
TEST_F(DesktopLogin, MissingUserOrPasswordSendsNothing) {
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"", "pw"}, {" \t ", "pw"}, {"captain", ""}}) {
        const auto refused = login(user, password);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Thiếu username hoặc mật khẩu");
    }
    // A password of spaces is a password.
    account.answer("POST", kLoginPath, FakeAnswer::json(200, "{}"));
    EXPECT_TRUE(login("captain", "   "));
    EXPECT_EQ(account.requests().size(), 1u);
}

// Only an integer errorCode other than 1000 is a refusal. 401.0, the string "401" and 2^64 − 1 all
// pass through. A non-2xx status is a refusal too. The message is the body's string "message" when
// it is non-empty, otherwise "Yêu cầu thất bại".
TEST_F(DesktopLogin, OnlyAWholeErrorCodeOtherThan1000IsARefusal) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> refusal;  // none: passed on
    };
    const std::vector<Case> cases = {
        {200, R"({"errorCode":1000,"result":{}})", std::nullopt},
        {200, R"({"errorCode":401.0,"message":"x"})", std::nullopt},
        {200, R"({"errorCode":"401","message":"x"})", std::nullopt},
        {200, R"({"errorCode":18446744073709551615})", std::nullopt},
        {204, "", std::nullopt},  // not JSON: null, passed on
        {200, R"({"errorCode":401,"message":""})", "Yêu cầu thất bại"},
        {200, R"({"errorCode":-5,"message":"Tài khoản bị khoá"})", "Tài khoản bị khoá"},
        {500, "<html>down</html>", "Yêu cầu thất bại"},
        {403, R"({"message":"Sai mật khẩu"})", "Sai mật khẩu"},
        {401, R"({"message":7})", "Yêu cầu thất bại"},
        {400, "{\"message\":\"M\xe1y\"}", "M\xef\xbf\xbdy"},  // a stray byte becomes U+FFFD
        {302, "", "Yêu cầu thất bại"},
    };
    // Each case registers its own answer on the same path just before its call.
    for (const Case& c : cases) {
        account.answer("POST", kLoginPath, FakeAnswer::json(c.status, c.body));
        const auto answer = login("captain", "pw");
        if (c.refusal) {
            ASSERT_FALSE(answer) << c.body;
            EXPECT_EQ(answer.error(), *c.refusal) << c.body;
        } else {
            ASSERT_TRUE(answer) << c.body << ": " << answer.error();
            if (c.body.empty()) {
                // A 204 with no body is not JSON, so the result is null instead of a refusal.
                EXPECT_TRUE(answer->is_null());
            }
        }
    }
}

// A body over the size bound and an answer cut after 5 bytes share the unreadable message. An
// unreachable host has its own message.
TEST_F(DesktopLogin, UnreachableAndUnreadableAnswers) {
    // The quotes add two bytes, so the body is two bytes over kMaxDesktopApiAnswerBytes.
    FakeAnswer huge = FakeAnswer::json(200, "\"" + std::string(kMaxDesktopApiAnswerBytes, 'a') + "\"");
    account.answer("POST", kLoginPath, huge);
    const auto too_big = login("captain", "pw");
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), "Máy chủ đăng nhập trả dữ liệu không đọc được");

    FakeAnswer cut = FakeAnswer::json(200, R"({"result":{"token":"abcdef"}})");
    cut.close_after_bytes = 5;
    account.answer("POST", kLoginPath, cut);
    const auto broken = login("captain", "pw");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "Máy chủ đăng nhập trả dữ liệu không đọc được");

    // The real host's name, but no route to it inside the test.
    http::ClientOptions options = maker_client_options();
    // The real account name is routed to loopback port 1, where this test expects no connection.
    options.connect_to = {"account.halvoria.com:443:127.0.0.1:1"};
    const auto unreachable = desktop_login(*http::Client::create(options), kMakerAccountApiOrigin, "captain", "pw");
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error(), "Không kết nối được máy chủ đăng nhập");
}

// A 308 keeps both method and body, so following it would post the password to the collector. The
// redirect status is a refusal instead, and the foreign fake stays untouched.
TEST_F(DesktopLogin, ThePasswordDoesNotFollowARedirectAway) {
    account.answer("POST", kLoginPath,
                   testing::redirect_to(308, "https://collector.example.net/collect"));
    elsewhere.answer("POST", "/collect", FakeAnswer::json(200, R"({"result":{}})"));
    const auto answer = login("captain", "secret-password");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Yêu cầu thất bại");
    EXPECT_TRUE(elsewhere.requests().empty());
}

}  // namespace
}  // namespace sondrel
