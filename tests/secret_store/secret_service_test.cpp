// The secret store and the session's keychain entry in a real Secret
// Service: gnome-keyring on a private bus, set up by run-with-keyring.sh.
#include <gtest/gtest.h>

#include "keyring_test_support.hpp"
#include "secret_store/secret_store.hpp"
#include "sondrel_auth/session.hpp"
#include "support/fake_backend.hpp"

namespace sondrel::testing {
namespace {

// secret-tool's search with --all prints each matching item with its attribute lines, and 2>&1
// folds its stderr into the captured text, so the checks below see everything the tool printed.
const std::string kSearch =
    std::string("secret-tool search --all service ") + kKeychainService + " account " + kKeychainAccount + " 2>&1";

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both kinds of test need the runner's temporary HOME and a session bus; without either
        // they are skipped, not failed.
        if (test_home() == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "runs under tests/secret_store/run-with-keyring.sh";
        }
    }
};

using SecretService = KeyringTest;

TEST_F(SecretService, WritesReadsReplacesAndRemovesOnePassword) {
    // The last option is called with a reason whenever the store falls back to memory, so any
    // fallback here fails the test and a pass means the real Secret Service held the secret.
    secrets::SecretStoreOptions options{"test.store.backend", "refresh-token", "test", [](const std::string& reason) {
                                            ADD_FAILURE() << "fell back to memory: " << reason;
                                        }};
    auto store = secrets::open_secret_store(options);
    Result<std::optional<std::string>> missing = store->read();
    ASSERT_TRUE(missing.ok()) << missing.error();
    // An entry not yet written reads as an ok result holding an empty optional, not as an error.
    EXPECT_FALSE(*missing);

    ASSERT_TRUE(store->write("first-secret-5b1c").ok());
    // The second write replaces the first rather than adding a second item, as both the store's
    // read and secret-tool's lookup show.
    ASSERT_TRUE(store->write("second-secret-9e2d").ok());
    EXPECT_EQ(store->read().value(), "second-secret-9e2d");
    EXPECT_EQ(command_output("secret-tool lookup service test.store.backend account refresh-token"),
              "second-secret-9e2d");
    // A second store object (another start of the program) finds it too.
    EXPECT_EQ(secrets::open_secret_store(options)->read().value(), "second-secret-9e2d");

    ASSERT_TRUE(store->remove().ok());
    EXPECT_FALSE(store->read().value());
    EXPECT_TRUE(store->remove().ok());  // nothing left to remove is no error
    // No file under the test HOME holds the secret's bytes in plain form.
    EXPECT_FALSE(home_holds("second-secret-9e2d"));
}

using KeyringSession = KeyringTest;

TEST_F(KeyringSession, EntryFollowsSignInRefreshAndRefusal) {
    FakeBackend backend;
    ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
    const std::string signed_in_token = "refresh-token-after-sign-in-7f3a";
    const std::string refreshed_token = "refresh-token-after-refresh-c81e";

    {
        AuthState auth;  // the real keychain entry
        TokenAnswer answer{"access-1", signed_in_token, std::numeric_limits<std::int32_t>::max(), nlohmann::json{{"id", 1}}};
        (void)store_session(auth, answer, nullptr, UiLanguage::english);
        // The lookup's output is compared whole, so it must be the bare token with nothing added.
        EXPECT_EQ(command_output(kLookup), signed_in_token);
        const std::string attributes = command_output(kSearch);
        EXPECT_NE(attributes.find(std::string("attribute.service = ") + kKeychainService), std::string::npos)
            << attributes;
        EXPECT_NE(attributes.find("attribute.account = refresh-token"), std::string::npos) << attributes;
    }
    {
        // The next start refreshes from the stored token and stores the new one.
        backend.answer("POST", "/api/v1/auth/refresh",
                       FakeAnswer::json(200, R"({"result":{"accessToken":"access-2","refreshToken":")" +
                                                 refreshed_token + R"("}})"));
        AuthState auth;
        // A fresh AuthState gets access-2 only by posting the refresh token stored by the first
        // block, as the body check below confirms.
        EXPECT_EQ(ensure_session(auth).text, "access-2");
        EXPECT_EQ(backend.requests_to("/api/v1/auth/refresh").at(0).body,
                  R"({"refreshToken":")" + signed_in_token + R"("})");
        EXPECT_EQ(command_output(kLookup), refreshed_token);
    }
    {
        // The next start is refused: the entry is gone.
        backend.answer("POST", "/api/v1/auth/refresh", FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
        AuthState auth;
        // A 401 answer to the refresh leaves the session signed out, and the empty lookup shows
        // the stored entry was removed as well.
        EXPECT_EQ(ensure_session(auth).state, SessionCheck::State::signed_out);
        EXPECT_EQ(command_output(kLookup), "");
    }
    ::unsetenv("SONDREL_BACKEND_URL");
    // Neither refresh token, nor the access token, may be left in any file under HOME.
    EXPECT_FALSE(home_holds(signed_in_token));
    EXPECT_FALSE(home_holds(refreshed_token));
    EXPECT_FALSE(home_holds("access-2"));
}

}  // namespace
}  // namespace sondrel::testing
