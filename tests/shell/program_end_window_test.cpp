// The program's end in the real window under Xvfb while the service is
// still being told of a sign-out it never answers: the user signs out in
// the account panel, then closes the window the way a window manager does,
// or the page asks to quit. The end the program makes once its event loop
// is over (end_of_run, after which the process ends at once) returns
// within seconds instead of waiting out the sign-out request's half a
// minute.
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

// How the user ends the program: the window manager's close request, or
// the page's app_quit (offered for a forced update), which ends the event
// loop with the window still open.
enum class Ending { close_request, app_quit };

class SessionEndWindowTest : public testing::SignedInWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SessionEndWindowTest, TheProgramEndsSoonWhileASignOutIsBeingTold) {
    backend.answer("POST", kLogout, testing::FakeAnswer::silence());
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);

    std::string failure;
    std::optional<steady_clock::time_point> ended_at;
    std::shared_ptr<webview::Window> window;
    // Asked from the main loop until the service has the sign-out; then the
    // program is ended.
    std::function<void()> end_once_told = [&] {
        if (backend.requests_to(kLogout).empty()) return testing::run_after(50, end_once_told);
        if (GetParam() == Ending::app_quit) {
            window->evaluate_script("window.sondrel.invoke('app_quit'); return true;", [](Result<json>) {});
            ended_at = steady_clock::now();
        } else if (testing::request_close(display, kTitle)) {
            ended_at = steady_clock::now();
        }
    };
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        testing::give_up_after(app, 60'000, failure, "the program was not ended after the sign-out");
        window = app.window("main");
        testing::poll_page(window, testing::kPageLoaded, [](const json& loaded) { return loaded == true; },
                           [&](json) {
                               window->evaluate_script("document.getElementById('logout').click(); return true;",
                                                       [&](Result<json>) { end_once_told(); });
                           });
        return {};
    });
    const AppContext context = build_context_on_startup_thread();
    auto built = std::move(builder).build(app_settings(context));
    ASSERT_TRUE(built) << built.error();
    const int code = (*built)->run();
    ASSERT_EQ(code, 0) << failure;
    ASSERT_TRUE(ended_at) << "the event loop ended before the user ended the program";
    window.reset();
    end_of_run(**built);
    const auto took = steady_clock::now() - *ended_at;
    // The session's work gets under three seconds; 10 s is far beyond
    // that, and far below the 30 s the sign-out request would take.
    EXPECT_LT(took, std::chrono::seconds(10))
        << "the end took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(backend.requests_to(kLogout).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionEndWindowTest, ::testing::Values(Ending::close_request, Ending::app_quit),
                         [](const ::testing::TestParamInfo<Ending>& ending) {
                             return ending.param == Ending::app_quit ? "AppQuit" : "CloseRequest";
                         });

}  // namespace
}  // namespace sondrel
