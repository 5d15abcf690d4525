// Managed state: one value per type, found by type, dropped on a second
// registration while running and fatal on one while the builder assembles.
#include <gtest/gtest.h>

#include "webview/app_builder.hpp"
#include "webview/managed_state.hpp"

namespace sondrel::webview {
namespace {

// Alpha carries a value so the test can tell which of two registrations of the same type was kept;
// the first, with 1, must win over the later one with 2.
struct Alpha {
    int value = 0;
};
// Beta is an empty second type, used to show that values of different types sit side by side under
// one ManagedState.
struct Beta {};

TEST(ManagedStateTest, FindsEachValueByItsTypeAndKeepsTheFirstOfAType) {
    ManagedState state;
    EXPECT_EQ(state.get<Alpha>(), nullptr);
    EXPECT_TRUE(state.manage(std::make_shared<Alpha>(Alpha{1})));
    EXPECT_TRUE(state.manage(std::make_shared<Beta>()));
    // manage returns false for a type already present and leaves the stored value alone, as the
    // read of value 1 below confirms.
    EXPECT_FALSE(state.manage(std::make_shared<Alpha>(Alpha{2})));
    ASSERT_NE(state.get<Alpha>(), nullptr);
    EXPECT_EQ(state.get<Alpha>()->value, 1);
    EXPECT_TRUE(state.contains<Beta>());
}

TEST(ManagedStateTest, ReleaseDropsTheValuesButNotThoseStillHeld) {
    ManagedState state;
    state.manage(std::make_shared<Alpha>(Alpha{4}));
    // This shared_ptr keeps Alpha alive past release_all, whereas Beta is watched only through a
    // weak_ptr, so release_all must leave it with no owner and expired.
    std::shared_ptr<Alpha> held = state.get<Alpha>();
    std::weak_ptr<Beta> beta;
    {
        auto value = std::make_shared<Beta>();
        beta = value;
        state.manage(std::move(value));
    }
    state.release_all();
    EXPECT_EQ(state.get<Alpha>(), nullptr);
    EXPECT_TRUE(beta.expired());
    EXPECT_EQ(held->value, 4);
}

TEST(ManagedStateTest, NamesTypesReadably) {
    EXPECT_EQ(readable_type_name(typeid(Alpha)), "sondrel::webview::(anonymous namespace)::Alpha");
}

// Unlike ManagedState::manage, which only returns false, the builder's manage ends the process
// with code 1; the expected message is a regular expression, so the parentheses of the anonymous
// namespace are escaped.
TEST(ManagedStateDeathTest, ASecondValueOfATypeIsFatalWhileAssembling) {
    EXPECT_EXIT(
        {
            AppBuilder builder;
            builder.manage(std::make_shared<Alpha>());
            builder.manage(std::make_shared<Alpha>());
        },
        ::testing::ExitedWithCode(1),
        "state for type 'sondrel::webview::\\(anonymous namespace\\)::Alpha' is already being managed");
}

}  // namespace
}  // namespace sondrel::webview
