// Without a session bus the sign-in lives in memory for the process: one
// line on standard error when the keychain is first looked for, none when
// someone signs in, and no file anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "keyring_test_support.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"

namespace sondrel::testing {
namespace {

TEST(NoSecretService, SignInIsKeptInMemoryWithOneLineAtStart) {
    if (test_home() == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        GTEST_SKIP() << "runs under tests/secret_store/run-with-keyring.sh no-bus";
    }
    ::setenv("SONDREL_BACKEND_URL", "http://127.0.0.1:1", 1);
    AuthState auth;
    // At start the page asks who is signed in: the keychain is looked for
    // then, before anyone signs in, and the line says what that means.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sondrel_session(auth, UiLanguage::english)["signedIn"], false);
    const std::string at_start = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(at_start.begin(), at_start.end(), '\n'), 1) << at_start;
    EXPECT_TRUE(at_start.starts_with("sondrel: the keychain cannot be reached (")) << at_start;
    EXPECT_TRUE(at_start.ends_with("); a sign-in is kept only until the program ends\n")) << at_start;

    // Signing in, twice, says nothing more: the sign-in is kept in memory.
    ::testing::internal::CaptureStderr();
    TokenAnswer first{"access-1", "memory-only-token-1", std::numeric_limits<std::int32_t>::max(), nullptr};
    (void)store_session(auth, first, nullptr, UiLanguage::english);
    TokenAnswer second{"access-2", "memory-only-token-2", std::numeric_limits<std::int32_t>::max(), nullptr};
    (void)store_session(auth, second, nullptr, UiLanguage::english);
    const std::string after = ::testing::internal::GetCapturedStderr();
    ::unsetenv("SONDREL_BACKEND_URL");

    EXPECT_EQ(after, "");
    EXPECT_EQ(auth.keychain->read().value(), "memory-only-token-2");
    EXPECT_TRUE(std::filesystem::is_empty(test_home()));
}

}  // namespace
}  // namespace sondrel::testing
