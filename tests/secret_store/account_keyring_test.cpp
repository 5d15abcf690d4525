// Signing in, opening an account and signing out with the refresh token in
// a real Secret Service: the entry appears with a sign-in and goes with the
// sign-out, and the next start finds nobody signed in and asks nothing.
#include <gtest/gtest.h>

#include "keyring_test_support.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/registration_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "support/fake_backend.hpp"

namespace sondrel::testing {
namespace {


class AccountKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_home() == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "runs under tests/secret_store/run-with-keyring.sh";
        }
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("SONDREL_BACKEND_URL"); }

    FakeBackend backend;
};

TEST_F(AccountKeyring, TokenFollowsSignInVerifyAndSignOut) {
    const std::string login_token = "refresh-from-login-31d0";
    const std::string verify_token = "refresh-from-verify-77aa";
    backend.answer("POST", "/api/v1/auth/login",
                   FakeAnswer::json(200, R"({"result":{"accessToken":"a1","refreshToken":")" + login_token + R"("}})"));
    backend.answer("POST", "/api/v1/auth/register/verify",
                   FakeAnswer::json(200, R"({"result":{"accessToken":"a2","refreshToken":")" + verify_token + R"("}})"));
    {
        AuthState auth;
        ASSERT_TRUE(sondrel_login(auth, "ha", "pw", UiLanguage::english).ok());
        EXPECT_EQ(command_output(kLookup), login_token);
        ASSERT_TRUE(sondrel_register_verify(auth, "ha@x.vn", "123456", UiLanguage::english).ok());
        EXPECT_EQ(command_output(kLookup), verify_token);
        sondrel_logout(auth);
        EXPECT_EQ(command_output(kLookup), "");
        auth.background.wait_idle();  // the service is told in the background
        EXPECT_EQ(backend.requests_to("/api/v1/auth/logout").at(0).body,
                  R"({"refreshToken":")" + verify_token + R"("})");
    }
    {
        AuthState next_start;
        EXPECT_EQ(sondrel_session(next_start, UiLanguage::english)["signedIn"], false);
        EXPECT_TRUE(backend.requests_to("/api/v1/auth/refresh").empty());
    }
    EXPECT_FALSE(home_holds(login_token));
    EXPECT_FALSE(home_holds(verify_token));
}

}  // namespace
}  // namespace sondrel::testing
