// The collector option the web process inherits: the program's value where
// the environment has none, the user's own value where it has one.
#include "webview/web_process_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sondrel::webview {
namespace {

// Puts the option back as the test found it.
class CollectorOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv(kScriptCollectorOption)) found_ = value;
    }
    void TearDown() override {
        if (found_) {
            setenv(kScriptCollectorOption, found_->c_str(), 1);
        } else {
            unsetenv(kScriptCollectorOption);
        }
    }

private:
    std::optional<std::string> found_;
};

TEST_F(CollectorOptionTest, TheProgramsValueWhereTheUserSetNone) {
    unsetenv(kScriptCollectorOption);
    set_web_process_environment();
    ASSERT_NE(std::getenv(kScriptCollectorOption), nullptr);
    EXPECT_STREQ(std::getenv(kScriptCollectorOption), kScriptCollectorValue);
}

TEST_F(CollectorOptionTest, TheUsersOwnValueIsKept) {
    for (const char* own : {"true", ""}) {
        setenv(kScriptCollectorOption, own, 1);
        set_web_process_environment();
        EXPECT_STREQ(std::getenv(kScriptCollectorOption), own);
    }
}

}  // namespace
}  // namespace sondrel::webview
