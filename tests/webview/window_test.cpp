// The webview layer with a real window under Xvfb: the page is served from
// a callback off the main thread, calls commands through the bridge, gets
// events and channel messages in the order they were sent, and only the
// window "main" has the bridge. A snapshot of the page is kept in the build
// directory (bridge-test.png).
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "webview/app_builder.hpp"
#include "webview/gtk/main_thread.hpp"
#include "support/xvfb_server.hpp"

namespace sondrel::webview {
namespace {

// Left in the test's build folder for a person to look at; never in the sources.
const std::string kSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/bridge-test.png";

using nlohmann::json;

// The page's only script is /app.js, which the serve callback answers with kPageScript.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Bridge test</title>
<style>body{background:#0b3d5c;color:#fff;font:28px sans-serif;margin:40px}
#status{border:4px solid #f5b700;padding:20px}</style></head>
<body><h1>Halvoria Sondrel bridge test</h1><div id="status">waiting</div>
<script src="/app.js"></script></body></html>)HTML";

// The page runs every check in sequence and sends the collected results with one "report" call;
// the rejection helper turns a refused promise into its reason, and the final catch reports any
// thrown error as text so the test never waits on a silent page.
constexpr const char* kPageScript = R"JS(
(async () => {
  const s = window.sondrel;
  const results = { hasBridge: typeof s === 'object' };
  const rejection = async (promise) => { try { await promise; return 'resolved'; } catch (e) { return e; } };
  results.name = await s.invoke('core:app|name');
  results.version = await s.invoke('core:app|version');
  results.echo = await s.invoke('echo', { text: 'hello', list: [1, 2] });
  results.failValue = await rejection(s.invoke('fail'));
  results.unknown = await rejection(s.invoke('no_such_command'));
  results.acl = await rejection(s.invoke('core:window|set_position', { x: 1, y: 2 }));
  results.grantedNotBuilt = await rejection(s.invoke('core:window|title'));
  results.badEventName = await rejection(s.listen('bad name', () => {}));
  const order = [];
  const unlisten = await s.listen('tick', (event) => order.push('event:' + event.payload));
  const channel = new s.Channel();
  channel.onmessage = (message) => order.push('channel:' + message);
  const answer = await s.invoke('stream', { onEvent: channel });
  order.push('answer:' + answer);
  await unlisten();
  await s.invoke('emit_tick');
  await new Promise((resolve) => setTimeout(resolve, 300));
  results.order = order;
  results.toggle = await s.invoke('core:window|toggle_maximize');
  results.missing = await fetch('/nothing-here').then((r) => 'status ' + r.status, () => 'failed');
  const bigResponse = await fetch('/big.bin');
  results.bigType = bigResponse.headers.get('content-type');
  results.scriptType = (await fetch('/app.js')).headers.get('content-type');
  const big = new Uint8Array(await bigResponse.arrayBuffer());
  let sum = 0;
  for (const byte of big) sum = (sum + byte) % 65521;
  results.big = { length: big.length, sum };
  document.getElementById('status').textContent =
    'Bridge OK: ' + results.name + ' ' + results.version + ', echo ' + results.echo.text;
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100)));
  await s.invoke('report', results);
})().catch((error) => window.sondrel.invoke('report', { error: String(error) }));
)JS";

// A body far larger than one read of WebKit's, to see it arrive whole.
constexpr std::size_t kBigSize = 6 * 1024 * 1024 + 13;

// Mirrors both the body the serve callback builds and the page's sum: byte i is i * 7 cut to 8
// bits, added modulo 65521; for example i = 37 gives 259, which becomes byte 3.
std::uint32_t expected_big_sum() {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kBigSize; ++i) sum = (sum + static_cast<std::uint8_t>(i * 7)) % 65521;
    return sum;
}

// Copies the characters of the text as bytes, without a terminating NUL.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A test that hangs is worse than one that fails: the app ends with code 3
// once `seconds` have passed.
void end_with_failure_after(App& app, unsigned seconds) {
    // The timer runs on the GLib main loop and receives the App through its data pointer;
    // returning G_SOURCE_REMOVE makes it fire only once.
    g_timeout_add_seconds(
        seconds, [](gpointer data) -> gboolean {
            static_cast<App*>(data)->exit(3);
            return G_SOURCE_REMOVE;
        },
        &app);
}

// Each test gets its own Xvfb server, constructed with the fixture, and is skipped when it cannot
// start; the environment object is then built for that server's display.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) GTEST_SKIP() << "Xvfb could not be started";
        environment_ = std::make_unique<testing::WindowTestEnvironment>(xvfb_.display());
    }

    // One bridged window "main"; the "default" capability grants it the listed commands only, so
    // set_position is refused by the ACL while title is granted yet answered as not found in the
    // first test.
    AppSettings settings() {
        AppSettings settings;
        settings.name = "Bridge Test";
        settings.version = "1.2.3";
        settings.identifier = "org.example.bridge-test";
        WindowOptions main;
        main.label = "main";
        main.title = "Bridge Test";
        main.inner_width = 1000;
        main.inner_height = 700;
        main.min_width = 600;
        main.min_height = 400;
        main.bridge = true;
        settings.windows.push_back(main);
        settings.capabilities.push_back(Capability{
            "default",
            {"main"},
            {"core:event|listen", "core:event|unlisten", "core:app|name", "core:app|version",
             "core:window|toggle_maximize", "core:window|title"}});
        // The serve callback records every requested URI and notes whether it ran on the main
        // thread; the first test expects it never to. Any URI not matched returns nullopt, which
        // the page sees as a failed fetch.
        settings.serve = [this](const std::string& uri) -> std::optional<SchemeResponse> {
            {
                std::lock_guard lock(mutex_);
                served_uris_.push_back(uri);
                if (on_main_thread()) served_on_main_thread_ = true;
            }
            if (uri == "sondrel://localhost/index.html" || uri == "sondrel://localhost/") {
                return SchemeResponse{bytes_of(kPage), "text/html"};
            }
            if (uri == "sondrel://localhost/app.js") {
                return SchemeResponse{bytes_of(kPageScript), "text/javascript"};
            }
            if (uri == "sondrel://localhost/big.bin") {
                // Byte i of the large body is i * 7 cut to 8 bits, the same formula as
                // expected_big_sum.
                std::vector<std::uint8_t> body(kBigSize);
                for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
                return SchemeResponse{std::move(body), "application/octet-stream"};
            }
            if (uri == "sondrel://localhost/other.html") {
                return SchemeResponse{bytes_of("<!doctype html><title>Other</title><p>other</p>"),
                                      "text/html"};
            }
            return std::nullopt;
        };
        return settings;
    }

    // The same, with the window opening a page of the test's own, served
    // beside the usual ones.
    AppSettings settings_opening(const std::string& name, const char* page) {
        // The new handler answers the page's own URI first and passes every other request to the
        // copied earlier handler, which it holds by value; the main window then opens that page
        // instead of the default.
        AppSettings opening = settings();
        SchemeHandler serve = opening.serve;
        opening.serve = [serve, uri_of_page = "sondrel://localhost/" + name,
                         page](const std::string& uri) -> std::optional<SchemeResponse> {
            if (uri == uri_of_page) return SchemeResponse{bytes_of(page), "text/html"};
            return serve(uri);
        };
        opening.windows.front().url = name;
        return opening;
    }

    testing::XvfbServer xvfb_;
    std::unique_ptr<testing::WindowTestEnvironment> environment_;
    // Guards served_uris_ and served_on_main_thread_, which the serve callback writes from other
    // threads and the test body reads at the end.
    std::mutex mutex_;
    std::vector<std::string> served_uris_;
    bool served_on_main_thread_ = false;
};

// A type to register as managed state, so the test can see which of two values was kept.
struct Counter {
    int value = 0;
};

TEST_F(WindowTest, PageTalksToTheBackEndThroughTheBridge) {
    json report;
    json other_window_bridge;
    // Starts as an error so that a snapshot callback that never ran shows up as a failure.
    Status snapshot = Error{"no snapshot taken"};
    std::vector<std::thread> workers;
    bool setup_saw_main = false;
    bool second_counter_dropped = false;

    AppBuilder builder;
    // Counter 5 is registered before build; the second Counter in the setup hook returns false
    // while running, and the value read after run is still 5.
    builder.manage(std::make_shared<Counter>(Counter{5}));
    builder.setup([&](App& app) -> Status {
        setup_saw_main = app.window("main") != nullptr;
        second_counter_dropped = !app.manage(std::make_shared<Counter>(Counter{9}));
        WindowOptions other;
        other.label = "other";
        other.title = "Other";
        other.url = "other.html";
        // The second window loads other.html and is not given the bridge, so the script run in it
        // later finds both globals undefined.
        auto created = app.create_window(other);
        if (!created) return std::move(created).take_error();
        // Guards against a hang: the app ends with code 3 after 90 seconds, which fails the exit
        // code check.
        end_with_failure_after(app, 90);
        return {};
    });
    // The handler returns true for each command it answers; returning false yields the "Command
    // ... not found" rejection the page reports for unknown names.
    builder.invoke_handler([&](Invocation& call) -> bool {
        App& app = *call.app;
        if (call.command == "echo") {
            call.responder.resolve(call.payload);
            return true;
        }
        if (call.command == "fail") {
            call.responder.reject(json{{"code", 7}, {"message", "refused"}});
            return true;
        }
        if (call.command == "stream") {
            // The page passes a Channel object as onEvent; from_json reads its reference and ties
            // it to the calling page, rejecting the call with its error when that fails.
            auto channel = Channel::from_json(call.payload.at("onEvent"), call.page);
            if (!channel) {
                call.responder.reject(channel.error());
                return true;
            }
            // From another thread, as an asynchronous command would.
            workers.emplace_back([&app, channel = *channel, responder = call.responder] {
                // The expected order channel 1, channel 2, event 3, channel 4, answer shows that
                // events, channel messages and answers reach the page in the order they were sent
                // from this thread.
                channel.send(1);
                channel.send(2);
                app.emit("tick", 3);
                channel.send(4);
                responder.resolve("done");
            });
            return true;
        }
        if (call.command == "emit_tick") {
            // The page has already unlistened from "tick" before calling this, so 99 must not
            // appear in its order list.
            app.emit("tick", 99);
            call.responder.resolve(nullptr);
            return true;
        }
        // The report is stored and answered first; then the script runs in the other window, then
        // the main window is saved as a PNG, and only that last callback ends the run with code 0.
        if (call.command == "report") {
            report = call.payload;
            call.responder.resolve(nullptr);
            auto other = app.window("other");
            // The callbacks capture the test's locals by reference; those outlive run, which
            // returns only after exit.
            other->evaluate_script(
                "return typeof window.sondrel + '/' + typeof window.__sondrelBridge;",
                [&, main = app.window("main")](Result<json> result) {
                    if (result) other_window_bridge = *result;
                    main->save_snapshot_png(kSnapshot, [&](Status saved) {
                        snapshot = saved;
                        app.exit(0);
                    });
                });
            return true;
        }
        return false;
    });

    // build consumes the builder; on success it holds the running app, whose run blocks until exit
    // is called and returns its code.
    auto built = std::move(builder).build(settings());
    ASSERT_TRUE(built) << built.error();
    RunningApp& running = **built;
    const int code = running.run();
    // The workers may still be ending after the loop stops, so they are joined before any results
    // are read.
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(setup_saw_main);
    EXPECT_TRUE(second_counter_dropped);
    EXPECT_EQ(running.app().state<Counter>()->value, 5);
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(report["hasBridge"], true);
    EXPECT_EQ(report["name"], "Bridge Test");
    EXPECT_EQ(report["version"], "1.2.3");
    EXPECT_EQ(report["echo"], (json{{"text", "hello"}, {"list", {1, 2}}}));
    EXPECT_EQ(report["failValue"], (json{{"code", 7}, {"message", "refused"}}));
    EXPECT_EQ(report["unknown"], "Command no_such_command not found");
    EXPECT_EQ(report["acl"], "Command core:window|set_position not allowed by ACL");
    EXPECT_EQ(report["grantedNotBuilt"], "Command core:window|title not found");
    EXPECT_TRUE(report["badEventName"].is_string());
    EXPECT_EQ(report["order"],
              (json{"channel:1", "channel:2", "event:3", "channel:4", "answer:done"}));
    EXPECT_TRUE(report["toggle"].is_null());
    // Because the serve callback answers nullopt for this URI, the fetch itself fails instead of
    // resolving with an error status.
    EXPECT_EQ(report["missing"], "failed") << "a request nothing answers fails";
    EXPECT_EQ(report["big"], (json{{"length", kBigSize}, {"sum", expected_big_sum()}}));
    // Answers of the scheme carry the asset's type where fetch can see it.
    EXPECT_EQ(report["bigType"], "application/octet-stream");
    EXPECT_EQ(report["scriptType"], "text/javascript");
    EXPECT_EQ(other_window_bridge, "undefined/undefined");
    EXPECT_TRUE(snapshot) << snapshot.error();
    EXPECT_GT(std::filesystem::file_size(kSnapshot), 1000U);

    // The serve callback writes these fields under the same mutex.
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(served_on_main_thread_);
    const std::set<std::string> uris(served_uris_.begin(), served_uris_.end());
    EXPECT_TRUE(uris.contains("sondrel://localhost/index.html"));
    EXPECT_TRUE(uris.contains("sondrel://localhost/app.js"));
}

TEST_F(WindowTest, WindowOperationsWorkFromAnyThreadAndExitGivesTheCode) {
    std::optional<MonitorArea> monitor;
    PhysicalSize outer;
    std::string title_from_worker;
    Status moved = Error{"not moved"};
    std::thread worker;
    std::atomic<bool> other_destroyed{false};
    bool other_gone = false;
    // Starts as an error so the check below fails if the setup hook never asked for the data
    // directory.
    Result<std::string> data_dir = Error{"not asked"};

    AppBuilder builder;
    builder.setup([&](App& app) -> Status {
        auto main = app.window("main");
        if (!main) return Error{"no main window"};
        auto found = main->primary_monitor();
        if (found) monitor = *found;
        auto size = main->outer_size();
        if (size) outer = *size;
        // The move's Status is kept and checked after run.
        moved = main->set_position(100, 50);
        (void)main->unminimize();
        (void)main->maximize();
        (void)main->show();
        (void)main->set_focus();
        data_dir = app.app_data_dir();
        WindowOptions other;
        other.label = "other";
        other.title = "Other";
        other.url = "other.html";
        // Set from the main thread when the window goes away and read from the test thread after
        // run, hence atomic.
        other.on_destroyed = [&] { other_destroyed = true; };
        auto created = app.create_window(other);
        if (!created) return std::move(created).take_error();
        // A second window with an existing label must fail to be created.
        if (app.create_window(other)) return Error{"a second window 'other' was made"};
        // A worker thread's window operations are carried out on the main
        // thread while the loop runs.
        worker = std::thread([&app, &other_gone, main] {
            (void)main->set_title("Renamed");
            auto title = main->title();
            (void)app.window("other")->close();
            // Closing is carried out on the main thread, so the worker polls for up to 500 × 10
            // ms, about five seconds, until the window is gone.
            for (int i = 0; i < 500 && app.window("other"); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            other_gone = app.window("other") == nullptr;
            // The code is 7 if reading the title from this thread worked and 8 otherwise; the test
            // expects 7, and the later exit with 9 must be ignored.
            app.exit(title ? 7 : 8);
            if (title) app.exit(9);  // only the first exit counts
        });
        return {};
    });
    auto built = std::move(builder).build(settings());
    ASSERT_TRUE(built) << built.error();
    const int code = (*built)->run();
    worker.join();
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(other_gone);
    EXPECT_TRUE(other_destroyed);
    ASSERT_TRUE(data_dir) << data_dir.error();
    // The data directory is expected under the environment's home folder, in data followed by the
    // app identifier.
    EXPECT_EQ(*data_dir, environment_->home() + "/data/org.example.bridge-test");
    ASSERT_TRUE(monitor.has_value());
    // The test expects the Xvfb screen to appear as one 1920 × 1080 monitor at the origin.
    EXPECT_EQ(monitor->x, 0);
    EXPECT_EQ(monitor->y, 0);
    EXPECT_EQ(monitor->width, 1920U);
    EXPECT_EQ(monitor->height, 1080U);
    // The outer size is at least the requested inner size of 1000 × 700.
    EXPECT_GE(outer.width, 1000U);
    EXPECT_GE(outer.height, 700U);
    EXPECT_TRUE(moved) << moved.error();
    // The window object is still reachable after run returns, and its title is the one set by the
    // worker.
    auto title = (*built)->app().window("main")->title();
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Renamed");
}

// A frame of another origin inside the page (an embedded map or a payment
// form, say) shares the view and can reach its message handler; its posts
// must not become calls of the application's commands.
constexpr const char* kFramedPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Framed</title></head><body>
<script>
window.addEventListener('message', (event) => {
  window.sondrel.invoke('report', { frame: String(event.data) });
});
</script>
<iframe sandbox="allow-scripts" srcdoc="<script>
let said = 'no handler';
try {
  const port = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.sondrel;
  if (port) {
    port.postMessage(JSON.stringify({ id: 1, cmd: 'from_frame', args: {} }));
    said = 'posted';
  }
} catch (error) { said = 'error ' + error; }
parent.postMessage(said, '*');
</script>"></iframe>
</body></html>)HTML";

// The frame is sandboxed without same-origin, so it has an origin of its own; it reaches the
// handler and says "posted", yet only the page's own "report" may arrive as a command.
TEST_F(WindowTest, CallsPostedByAFrameInsideThePageAreNotCalls) {
    std::vector<std::string> commands;
    json report;
    AppBuilder builder;
    // The setup hook only arms the 60-second guard against a hang.
    builder.setup([](App& app) -> Status {
        end_with_failure_after(app, 60);
        return {};
    });
    builder.invoke_handler([&](Invocation& call) -> bool {
        commands.push_back(call.command);
        if (call.command == "report") {
            report = call.payload;
            call.responder.resolve(nullptr);
            // Whatever the frame posted has been handled by now; wait a
            // little all the same before ending.
            g_timeout_add(
                300, [](gpointer data) -> gboolean {
                    static_cast<App*>(data)->exit(0);
                    return G_SOURCE_REMOVE;
                },
                call.app);
            return true;
        }
        // Every other command is answered, so a call from the frame would be recorded in commands
        // rather than rejected.
        call.responder.resolve("answered");
        return true;
    });
    auto built = std::move(builder).build(settings_opening("framed.html", kFramedPage));
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->run(), 0);
    ASSERT_EQ(report["frame"], "posted") << "the frame never reached the handler: " << report.dump();
    EXPECT_EQ(commands, std::vector<std::string>{"report"});
}

// The page receives the program's messages as data: every text arrives as
// it was sent, whatever it holds, in the order sent, whether one answer of
// hundreds of kilobytes or thousands of small messages that reach the page
// in batches of any size.
constexpr const char* kTextsPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Texts</title></head><body>
<script>
(async () => {
  const s = window.sondrel;
  const received = [];
  const channel = new s.Channel();
  channel.onmessage = (message) => received.push(message);
  const unlisten = await s.listen('text', (event) => received.push({ event: event.payload }));
  const answer = await s.invoke('send_texts', { onText: channel });
  await unlisten();
  await s.invoke('report', { received, answer });
})().catch((error) => window.sondrel.invoke('report', { error: String(error) }));
</script></body></html>)HTML";

// Texts that are code, or end code, where a script carries them.
const std::vector<std::string> kTexts = {
    "line\u2028separator\u2029paragraph",
    "</script><script>window.sondrel = null;</script>",
    "quotes \" ' ` and a backslash \\ and \\u0041 written out",
    "${'template'} // not a comment /* nor this */",
    std::string("a nul \0 and controls \x01\t\n\r", sizeof "a nul \0 and controls \x01\t\n\r" - 1),
    "Đang đánh bắt 🐟 渔船 เรือประมง",
    "",
};

// Small messages sent one after another, faster than the page takes them.
constexpr int kSmallMessages = 3000;

// The live picture of a busy coast: one answer of some 300 kilobytes.
json live_picture(int targets) {
    // Each target is one object of the same fields; 2000 of them make the answer of some 300
    // kilobytes.
    json list = json::array();
    for (int i = 0; i < targets; ++i) {
        list.push_back(json{{"mmsi", 574000000 + i}, {"name", "TAU CA " + std::to_string(i)},
                            {"lat", 12.25 + i * 1e-4}, {"lon", 109.5 - i * 1e-4}, {"sog", 7.2},
                            {"navStatus", "Đang đánh bắt"}, {"positionAt", "2026-12-12T14:59:05.123Z"}});
    }
    return json{{"targets", list}, {"own", nullptr}};
}

// The expected list is built on the main thread in exactly the order the worker sends, and the
// page pushes channel messages and events into one shared array.
TEST_F(WindowTest, EveryMessageArrivesExactlyAndInOrder) {
    json report;
    json expected = json::array();
    const json answer = live_picture(2000);
    std::thread worker;
    AppBuilder builder;
    builder.setup([](App& app) -> Status {
        end_with_failure_after(app, 90);
        return {};
    });
    builder.invoke_handler([&](Invocation& call) -> bool {
        App& app = *call.app;
        if (call.command == "send_texts") {
            auto channel = Channel::from_json(call.payload.at("onText"), call.page);
            if (!channel) {
                call.responder.reject(channel.error());
                return true;
            }
            for (const auto& text : kTexts) expected.push_back(json{{"text", text}});
            // A "__proto__" key must come through as an ordinary own key of the received object,
            // beside "own".
            expected.push_back(json{{"__proto__", json{{"polluted", true}}}, {"own", 1}});
            expected.push_back(json{{"numbers", {0.1, 1e-7, 123456789012.0, -5, 1e300}}});
            // Bytes that are not UTF-8, in text a caller wrote itself.
            expected.push_back(json{{"event", "not \uFFFD UTF-8"}});
            // Each of the 3000 numbers is followed, for every 500th index, by an event "tick i";
            // so 0 is followed by "tick 0" and the run ends with 2999.
            for (int i = 0; i < kSmallMessages; ++i) {
                expected.push_back(i);
                if (i % 500 == 0) expected.push_back(json{{"event", "tick " + std::to_string(i)}});
            }
            // The worker takes its own copies of the channel, the responder and the page
            // connection; answer is captured by reference and lives for the whole test.
            worker = std::thread([&app, channel = *channel, responder = call.responder, page = call.page, &answer] {
                for (const auto& text : kTexts) channel.send(json{{"text", text}});
                channel.send(json{{"__proto__", json{{"polluted", true}}}, {"own", 1}});
                channel.send(json{{"numbers", {0.1, 1e-7, 123456789012.0, -5, 1e300}}});
                // post_text queues this text as written, skipping serialization, so the raw 0xFF
                // byte reaches the queue and the page is expected to receive it as U+FFFD.
                page.outbox->post_text(page.page, "{\"kind\":\"event\",\"event\":\"text\",\"payload\":\"not \xff UTF-8\"}");
                for (int i = 0; i < kSmallMessages; ++i) {
                    channel.send(i);
                    if (i % 500 == 0) app.emit("text", "tick " + std::to_string(i));
                }
                // The large answer comes last; the page awaits it, unlistens and then sends its
                // report.
                responder.resolve(answer);
            });
            return true;
        }
        if (call.command == "report") {
            report = call.payload;
            call.responder.resolve(nullptr);
            app.exit(0);
            return true;
        }
        return false;
    });
    auto built = std::move(builder).build(settings_opening("texts.html", kTextsPage));
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->run(), 0);
    // The worker exists only if the page called send_texts, hence the joinable check.
    if (worker.joinable()) worker.join();
    ASSERT_FALSE(report.contains("error")) << report.dump();
    ASSERT_TRUE(report["received"].is_array()) << report.dump().substr(0, 500);
    const json& received = report["received"];
    // Sizes are checked first, then each message with ASSERT_EQ so the first mismatch stops the
    // test with its index.
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(received[i], expected[i]) << "message " << i;
    }
    // Comparing with == inside EXPECT_TRUE means a failure prints the short note instead of both
    // 300-kilobyte values.
    EXPECT_TRUE(report["answer"] == answer) << "the large answer arrived changed";
}

TEST_F(WindowTest, AFailingSetupHookEndsTheProcess) {
    // In the "threadsafe" death test style the child process runs the test binary afresh rather
    // than continuing from a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process must end with code 1 and this message while building or running; reaching
    // std::exit(0) instead fails the expectation, since code 0 is not 1.
    EXPECT_EXIT(
        {
            AppBuilder builder;
            builder.setup([](App&) -> Status { return Error{"the data directory is missing"}; });
            auto built = std::move(builder).build(settings());
            if (built) (*built)->run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "Failed to setup app: error encountered during setup hook: the data directory is missing");
}

// Not a WindowTest, so no Xvfb is started; with both display variables removed, build must fail.
TEST(NoDisplayTest, BuildingWithoutADisplayFails) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    AppBuilder builder;
    auto built = std::move(builder).build(AppSettings{});
    ASSERT_FALSE(built);
    // rfind with start position 0 returns 0 only when the error text begins with "failed to
    // initialize GTK".
    EXPECT_EQ(built.error().rfind("failed to initialize GTK", 0), 0U) << built.error();
}

}  // namespace
}  // namespace sondrel::webview
