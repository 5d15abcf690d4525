// The program's end in the real window under Xvfb while the service is
// still being told of a sign-out it never answers: the user signs out in
// the account panel, then closes the window the way a window manager does.
// The end the program makes once its event loop is over (end_of_run, after
// which the process ends at once) returns within seconds instead of
// waiting out the sign-out request's half a minute.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/page_polling.hpp"
#include "shell/run_app.hpp"
#include "shell/signed_in.hpp"
#include "shell/x_windows.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using std::chrono::steady_clock;

constexpr const char* kLogout = "/api/v1/auth/logout";
constexpr const char* kTitle = "Halvoria Sondrel";

using SessionEndWindowTest = testing::SignedInWindowTest;

TEST_F(SessionEndWindowTest, TheProgramEndsSoonAfterItsWindowIsClosedWhileASignOutIsBeingTold) {
    backend.answer("POST", kLogout, testing::FakeAnswer::silence());
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);

    std::string failure;
    std::optional<steady_clock::time_point> closed_at;
    // Asked from the main loop until the service has the sign-out; then the
    // window is closed.
    std::function<void()> close_once_told = [&] {
        if (backend.requests_to(kLogout).empty()) return testing::run_after(50, close_once_told);
        if (testing::request_close(display, kTitle)) closed_at = steady_clock::now();
    };
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        testing::give_up_after(app, 60'000, failure, "the window was not closed after the sign-out");
        const std::shared_ptr<webview::Window> window = app.window("main");
        testing::poll_page(window, testing::kPageLoaded, [](const json& loaded) { return loaded == true; },
                           [&, window](json) {
                               window->evaluate_script("document.getElementById('logout').click(); return true;",
                                                       [&](Result<json>) { close_once_told(); });
                           });
        return {};
    });
    const AppContext context = build_context_on_startup_thread();
    auto built = std::move(builder).build(app_settings(context));
    ASSERT_TRUE(built) << built.error();
    const int code = (*built)->run();
    ASSERT_EQ(code, 0) << failure;
    ASSERT_TRUE(closed_at) << "the window ended without its close request";
    end_of_run(**built);
    const auto took = steady_clock::now() - *closed_at;
    // The session's work gets under three seconds; 10 s is far beyond
    // that, and far below the 30 s the sign-out request would take.
    EXPECT_LT(took, std::chrono::seconds(10))
        << "the end took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(backend.requests_to(kLogout).size(), 1U);
}

}  // namespace
}  // namespace sondrel
