// The payment window's rules on an application whose windows are records:
// how a new one is made, how an open one is re-used, the title rules, the
// one "pay-window" event per window, and the framework's refusals.
#include <gtest/gtest.h>

#include "pay_window/fake_window_app.hpp"
#include "pay_window/pay_navigation.hpp"
#include "pay_window/pay_window.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Each test gets a fresh recording app. pay() fetches the record with label pay, and the
// ASSERT_TRUE checks show it can be empty.
class PayWindow : public ::testing::Test {
protected:
    testing::WindowRecordingApp app;
    std::shared_ptr<testing::RecordingWindow> pay() { return app.recorded("pay"); }
};

TEST_F(PayWindow, ANewWindowShowsTheMakersPageWithoutTheBridge) {
    // The surrounding spaces are trimmed and the host's capitals become lower case, while the path
    // and query stay as given.
    ASSERT_TRUE(open_pay_window(app, "  https://Pay.Halvoria.com/checkout?plan=pro  ", std::nullopt));
    ASSERT_TRUE(pay());
    const webview::WindowOptions& options = pay()->options;
    EXPECT_EQ(options.label, "pay");
    EXPECT_EQ(options.url, "https://pay.halvoria.com/checkout?plan=pro");
    // With no title given, the default title is used.
    EXPECT_EQ(options.title, "Halvoria Sondrel");
    EXPECT_EQ(options.inner_width, 520);
    EXPECT_EQ(options.inner_height, 780);
    EXPECT_EQ(options.min_width, 420);
    EXPECT_EQ(options.min_height, 600);
    EXPECT_FALSE(options.bridge);
    // The navigation rule must be set and callable. It lets an outside https bank page through,
    // but refuses a private-network address and plain http, even to the payment host.
    ASSERT_TRUE(options.allow_navigation);
    EXPECT_TRUE(options.allow_navigation("https://3ds.bank.example/"));
    EXPECT_FALSE(options.allow_navigation("https://192.168.1.1/"));
    EXPECT_FALSE(options.allow_navigation("http://pay.halvoria.com/"));
    // Opening sends no event. Only a window going away does.
    EXPECT_TRUE(app.events.empty());
}

TEST_F(PayWindow, TitlesAreTrimmedAndCut) {
    std::string long_title;
    // 200 characters that alternate between a two-byte and a one-byte UTF-8 character.
    for (int i = 0; i < 200; ++i) long_title += (i % 2 == 0) ? "ư" : "a";
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/pay", "  " + long_title + "  "));
    // The cut counts characters, not bytes, so the kept title is 180 bytes long and no multi-byte
    // character is split.
    EXPECT_EQ(pay()->options.title, long_title.substr(0, 60 * (2 + 1)));  // 120 characters: 60 of two bytes, 60 of one

    // Clearing the records drops the window, so the next open creates a new one instead of
    // re-using it.
    app.windows.clear();
    // A title made only of spaces and a tab is treated as no title.
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/pay", " \t "));
    EXPECT_EQ(pay()->options.title, "Halvoria Sondrel");
}

TEST_F(PayWindow, ASecondOpenReusesTheWindow) {
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/plans", std::string("Gói cước")));
    auto first = pay();
    ASSERT_TRUE(open_pay_window(app, "https://pay.halvoria.com/card", std::string("  Thanh toán  ")));
    ASSERT_TRUE(open_pay_window(app, "https://pay.halvoria.com/qr", std::string("   ")));
    // Three opens, but only one creation.
    EXPECT_EQ(app.created, 1);
    EXPECT_EQ(pay(), first);
    // Re-use order: navigate, then set_title only when a non-blank title was given, then
    // unminimize, show and set_focus. The blank third title produces no set_title.
    EXPECT_EQ(first->calls, (std::vector<std::string>{
                                "navigate https://pay.halvoria.com/card", "set_title Thanh toán", "unminimize", "show",
                                "set_focus", "navigate https://pay.halvoria.com/qr", "unminimize", "show", "set_focus"}));
    EXPECT_EQ(first->options.title, "Thanh toán");
}

TEST_F(PayWindow, RefusalsAndFrameworkErrors) {
    // Each is refused before anything is created: plain http, a host that merely ends with the
    // same letters, user info in the address, and a string that is not an address.
    for (const char* address : {"http://halvoria.com/", "https://evilhalvoria.com/", "https://u@halvoria.com/", "x"}) {
        const Status refused = open_pay_window(app, address, std::nullopt);
        ASSERT_FALSE(refused) << address;
        EXPECT_EQ(refused.error(), "This address cannot be opened");
    }
    EXPECT_EQ(app.created, 0);

    // refuse_create makes the recording app fail window creation, and that failure comes back as
    // this message.
    app.refuse_create = true;
    const Status not_built = open_pay_window(app, "https://halvoria.com/", std::nullopt);
    ASSERT_FALSE(not_built);
    EXPECT_EQ(not_built.error(), "cannot create the window");

    app.refuse_create = false;
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/", std::nullopt));
    // With navigation refused, re-use stops at navigate, so the new title is never applied.
    pay()->refuse_navigation = true;
    const Status not_navigated = open_pay_window(app, "https://halvoria.com/other", std::string("Mới"));
    ASSERT_FALSE(not_navigated);
    EXPECT_EQ(not_navigated.error(), "navigation refused by the engine");
    EXPECT_EQ(pay()->options.title, "Halvoria Sondrel");

    // A refused close returns the error and sends no event.
    pay()->refuse_close = true;
    const Status not_closed = close_pay_window(app);
    ASSERT_FALSE(not_closed);
    EXPECT_EQ(not_closed.error(), "the window refused to close");
    EXPECT_TRUE(app.events.empty());
}

TEST_F(PayWindow, EachWindowThatGoesIsReportedOnce) {
    // Nothing to close: no event.
    ASSERT_TRUE(close_pay_window(app));
    EXPECT_TRUE(app.events.empty());

    // Two opens and two closes give one event, because the second close finds no window.
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/", std::nullopt));
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/again", std::nullopt));
    ASSERT_TRUE(close_pay_window(app));
    ASSERT_TRUE(close_pay_window(app));
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].first, "pay-window");
    EXPECT_EQ(app.events[0].second, json({{"state", "closed"}}));

    // A new window after the first has gone: a new event when it goes.
    ASSERT_TRUE(open_pay_window(app, "https://halvoria.com/", std::nullopt));
    // created reaches 2, so this is a new window, and its closing gives a second event.
    EXPECT_EQ(app.created, 2);
    ASSERT_TRUE(close_pay_window(app));
    EXPECT_EQ(app.events.size(), 2u);
}

}  // namespace
}  // namespace sondrel
