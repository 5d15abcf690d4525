// The pieces of start-up that need no window: the process basics, the
// centring of the main window and the order of its placement, and the
// settings the webview layer gets from the application context.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/main_window_placement.hpp"
#include "lib/process_basics.hpp"
#include "shell/run_app.hpp"

namespace sondrel {
namespace {

using webview::MonitorArea;
using webview::PhysicalSize;

// The expected values follow the monitor's offset plus half the difference in size, with the
// division truncating toward zero. For example, (1920 − 1923) / 2 = −1, and on the offset monitor
// (2560 − 1441) / 2 = 559 and (1440 − 901) / 2 = 269.
TEST(MainWindowPlacementTest, CentresOnThePrimaryMonitor) {
    struct Case {
        MonitorArea monitor;
        PhysicalSize window;
        WindowPosition expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {1000, 800}, {460, 140}},
        {{0, 0, 1920, 1080}, {1920, 1080}, {0, 0}},
        {{0, 0, 1920, 1080}, {1923, 1083}, {-1, -1}},  // truncated toward zero
        {{0, 0, 1920, 1080}, {2880, 1800}, {-480, -360}},
        {{1920, -200, 2560, 1440}, {1441, 901}, {1920 + 559, -200 + 269}},
    };
    for (const auto& c : cases) {
        const WindowPosition position = centered_position(c.monitor, c.window);
        // The window's width and height are streamed into the failure message so that a failing
        // case can be told apart.
        EXPECT_EQ(position.x, c.expected.x) << c.window.width;
        EXPECT_EQ(position.y, c.expected.y) << c.window.height;
    }
}

// Logs each window action as a string in `calls` and always reports an outer size of 1000×800.
// With `fail_everything` set, the monitor lookup and each recorded action return errors.
class RecordingWindow : public webview::Window {
public:
    // Left empty, primary_monitor reports that there is no monitor rather than an error.
    std::optional<MonitorArea> monitor;
    bool fail_everything = false;
    std::vector<std::string> calls;

    const std::string& label() const override { return label_; }
    Result<std::optional<MonitorArea>> primary_monitor() override {
        if (fail_everything) return Error{"no display"};
        return monitor;
    }
    Result<PhysicalSize> outer_size() override { return PhysicalSize{1000, 800}; }
    Status set_position(std::int32_t x, std::int32_t y) override {
        return record("move " + std::to_string(x) + "," + std::to_string(y));
    }
    Status unminimize() override { return record("unminimize"); }
    Status maximize() override { return record("maximize"); }
    Status toggle_maximize() override { return record("toggle"); }
    Result<bool> is_maximized() override { return false; }
    Status show() override { return record("show"); }
    Status set_focus() override { return record("focus"); }
    Status set_title(const std::string&) override { return record("title"); }
    Result<std::string> title() override { return std::string(); }
    Status close() override { return record("close"); }
    void evaluate_script(const std::string&, std::function<void(Result<nlohmann::json>)>) override {}
    void save_snapshot_png(const std::string&, std::function<void(Status)>) override {}

private:
    // The call is logged before the refusal, so a failing window still shows every step that
    // placement tried.
    Status record(std::string call) {
        calls.push_back(std::move(call));
        if (fail_everything) return Error{"refused"};
        return {};
    }
    std::string label_ = "main";
};

// With a 1920×1080 monitor and the fixed 1000×800 size, the move lands at 460,140. With no
// monitor, or when the lookup fails, no move is tried, yet the remaining steps run in the same
// order and each refusal does not stop the next.
TEST(MainWindowPlacementTest, MovesThenShowsAndGoesOnAfterFailures) {
    RecordingWindow window;
    window.monitor = MonitorArea{0, 0, 1920, 1080};
    place_main_window(window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"move 460,140", "unminimize", "maximize",
                                                      "show", "focus"}));

    RecordingWindow no_monitor;
    place_main_window(no_monitor);
    EXPECT_EQ(no_monitor.calls,
              (std::vector<std::string>{"unminimize", "maximize", "show", "focus"}));

    RecordingWindow failing;
    failing.fail_everything = true;
    place_main_window(failing);
    EXPECT_EQ(failing.calls,
              (std::vector<std::string>{"unminimize", "maximize", "show", "focus"}));
}

// Builds the settings from a context made on this thread, as start-up does, and checks the main
// window's options, its grants, the served page and the icon.
TEST(AppSettingsTest, TheMainWindowAndTheGrantComeFromTheContext) {
    const AppContext context = build_context_on_startup_thread();
    const webview::AppSettings settings = app_settings(context);
    EXPECT_EQ(settings.name, "Halvoria Sondrel");
    EXPECT_EQ(settings.version, SONDREL_VERSION);
    ASSERT_EQ(settings.windows.size(), 1U);
    const webview::WindowOptions& main = settings.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Halvoria Sondrel");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.inner_width, 1440);
    EXPECT_EQ(main.inner_height, 900);
    EXPECT_EQ(main.min_width, 1100);
    EXPECT_EQ(main.min_height, 720);
    EXPECT_FALSE(main.max_width);
    EXPECT_FALSE(main.x);
    EXPECT_FALSE(main.center) << "the setup hook centres it";
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.closable);
    EXPECT_TRUE(main.decorations);
    EXPECT_TRUE(main.focusable);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_FALSE(main.fullscreen);
    EXPECT_FALSE(main.user_agent);
    EXPECT_TRUE(main.bridge);
    EXPECT_TRUE(main.visible);
    EXPECT_FALSE(main.maximized);

    // Each grant is allowed only for the window labelled "main"; another label such as "pay" is
    // refused the same capability.
    for (const char* granted : {"core:event|listen", "core:event|unlisten", "core:app|name",
                                "core:app|version", "core:window|toggle_maximize"}) {
        EXPECT_TRUE(webview::builtin_allowed(settings.capabilities, granted, "main")) << granted;
        EXPECT_FALSE(webview::builtin_allowed(settings.capabilities, granted, "pay")) << granted;
    }
    // Moving and closing the window are not granted to the page, though toggle_maximize is.
    EXPECT_FALSE(webview::builtin_allowed(settings.capabilities, "core:window|set_position", "main"));
    EXPECT_FALSE(webview::builtin_allowed(settings.capabilities, "core:window|close", "main"));

    ASSERT_TRUE(settings.serve);
    auto index = settings.serve("sondrel://localhost/");
    ASSERT_TRUE(index);
    // rfind at position 0 is a prefix test, so a content type with a charset suffix still passes.
    EXPECT_EQ(index->content_type.rfind("text/html", 0), 0U) << index->content_type;
    ASSERT_TRUE(settings.icon);
    // A 32×32 RGBA icon takes 4 bytes per pixel, so 32 × 32 × 4 = 4096 bytes.
    EXPECT_EQ(settings.icon->rgba.size(), 32U * 32U * 4U);
}

// EXPECT_EXIT runs the block in a child process, so closing stdin and stdout there leaves the test
// runner's own streams alone. The child exits 0 only when both descriptors now match /dev/null's
// device and a write to a pipe with a closed read end fails with EPIPE instead of killing the
// process with SIGPIPE. Exit code 3 marks a failed pipe() and 2 a failed check.
TEST(ProcessBasicsDeathTest, ClosedStreamsAreReopenedAndBrokenPipesAreErrors) {
    EXPECT_EXIT(
        {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            prepare_process_basics();
            struct stat null_device{};
            struct stat in{};
            struct stat out{};
            stat("/dev/null", &null_device);
            const bool reopened = fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                                  in.st_rdev == null_device.st_rdev && out.st_rdev == null_device.st_rdev;
            int pipe_fds[2];
            if (pipe(pipe_fds) != 0) _exit(3);
            close(pipe_fds[0]);
            const bool broken_pipe_is_error = write(pipe_fds[1], "x", 1) == -1 && errno == EPIPE;
            _exit(reopened && broken_pipe_is_error ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sondrel
