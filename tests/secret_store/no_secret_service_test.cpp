// Without a session bus the sign-in lives in memory for the process: one
// line on standard error, no file anywhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "keyring_test_support.hpp"
#include "sondrel_auth/session.hpp"

namespace sondrel::testing {
namespace {

TEST(NoSecretService, SignInIsKeptInMemoryWithOneLine) {
    if (test_home() == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        GTEST_SKIP() << "runs under tests/secret_store/run-with-keyring.sh no-bus";
    }
    ::setenv("SONDREL_BACKEND_URL", "http://127.0.0.1:1", 1);
    AuthState auth;
    ::testing::internal::CaptureStderr();
    TokenAnswer first{"access-1", "memory-only-token-1", std::numeric_limits<std::int32_t>::max(), nullptr};
    (void)store_session(auth, first, nullptr, UiLanguage::english);
    TokenAnswer second{"access-2", "memory-only-token-2", std::numeric_limits<std::int32_t>::max(), nullptr};
    (void)store_session(auth, second, nullptr, UiLanguage::english);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ::unsetenv("SONDREL_BACKEND_URL");

    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.starts_with("sondrel: could not save the sign-in to the keychain: ")) << errors;
    EXPECT_EQ(errors.find("memory-only-token"), std::string::npos);
    EXPECT_EQ(auth.keychain->read().value(), "memory-only-token-2");
    EXPECT_TRUE(std::filesystem::is_empty(test_home()));
}

}  // namespace
}  // namespace sondrel::testing
