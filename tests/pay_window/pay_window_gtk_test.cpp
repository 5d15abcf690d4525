// The payment window as a real WebKitGTK window under Xvfb, driven from a
// bridged page through the real command table: two opens make one window
// with the size and title rules; the payment page has no bridge; from a
// data: document inside it, script navigations to a loopback listener
// (plain http, https://localhost, https://127.0.0.1, a new window, a frame)
// never connect, followed links send no request and open no window, while a
// data: one loads; closing by the command and closing the
// window itself each give the page one "pay-window" event; with no window,
// no event. The same navigation from a window without the rule does
// connect, so the listener would have seen one.
#include <gtest/gtest.h>

#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "lib/invoke_handler.hpp"
#include "support/loopback.hpp"
#include "support/xvfb_server.hpp"
#include "webview/app_builder.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Counts the connections made to 127.0.0.1 and ::1 on one port, and those
// of them that went on to send an HTTP request line.
class ConnectionCounter {
public:
    // Binds an IPv4 socket on loopback through testing::bind_loopback, whose return value becomes
    // the port, then tries an IPv6 socket on ::1 with that same port. This way a navigation to
    // localhost is counted whichever address family it resolves to.
    ConnectionCounter() {
        v4_ = ::socket(AF_INET, SOCK_STREAM, 0);
        port_ = testing::bind_loopback(v4_);
        ::listen(v4_, 16);
        v6_ = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address6{};
        address6.sin6_family = AF_INET6;
        address6.sin6_addr = in6addr_loopback;
        address6.sin6_port = htons(port_);
        // If ::1 cannot be bound or listened on, the counter goes on with IPv4 only. A v6_ of -1
        // marks that case for run() and for the destructor.
        if (::bind(v6_, reinterpret_cast<sockaddr*>(&address6), sizeof address6) != 0 || ::listen(v6_, 16) != 0) {
            ::close(v6_);
            v6_ = -1;
        }
        // The thread starts last, once both descriptors and port_ are set, because run() reads
        // them without a lock.
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is set before the join so run() leaves its loop within one 50 ms poll. The listening
    // sockets are closed only after the thread has stopped using them.
    ~ConnectionCounter() {
        stop_ = true;
        thread_.join();
        ::close(v4_);
        if (v6_ >= 0) ::close(v6_);
    }
    std::uint16_t port() const { return port_; }
    // Both counts are atomics written by the listener thread, so the command handler on the main
    // loop can read them at any moment.
    int connections() const { return connections_.load(); }
    int requests() const { return requests_.load(); }

private:
    void run() {
        while (!stop_) {
            pollfd fds[2] = {{v4_, POLLIN, 0}, {v6_, POLLIN, 0}};
            // The 50 ms timeout bounds how late a stop request is noticed. When v6_ is -1 only the
            // first entry is polled. A timeout or an error simply loops again.
            if (::poll(fds, v6_ >= 0 ? 2 : 1, 50) <= 0) continue;
            // Both entries are walked even when only one was polled. The unpolled IPv6 entry has
            // fd -1 and is skipped.
            for (const pollfd& fd : fds) {
                if (fd.fd < 0 || (fd.revents & POLLIN) == 0) continue;
                const int accepted = ::accept(fd.fd, nullptr, nullptr);
                if (accepted < 0) continue;
                // Each accepted connection is counted before anything is read, so a connection
                // that never sends a byte still shows in connections().
                ++connections_;
                pollfd incoming{accepted, POLLIN, 0};
                char first = 0;
                // A connection counts as a request only if its first byte arrives within 300 ms
                // and is an upper-case letter, as an HTTP method such as GET begins. A TLS
                // handshake record starts with a non-letter byte, so an https attempt counts as a
                // connection but never as a request.
                if (::poll(&incoming, 1, 300) > 0 && ::recv(accepted, &first, 1, 0) == 1 && first >= 'A' &&
                    first <= 'Z') {
                    ++requests_;
                }
                ::close(accepted);
            }
        }
    }

    // Listening descriptors. v6_ stays -1 when ::1 could not be set up, and port_ is the one port
    // both of them share.
    int v4_ = -1;
    int v6_ = -1;
    std::uint16_t port_ = 0;
    // Shared between the listener thread and the test thread, so all three are atomics.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The bridged main page. Its only job is to load check.js from the same scheme, which the serve
// callback below answers.
constexpr const char* kPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>Plans</title></head>
<body><p>plans</p><script src="/check.js"></script></body></html>)HTML";

// The port of the connection counter is put in for PORT.
constexpr const char* kChecks = R"JS(
const PORT = %PORT%;
const s = window.sondrel;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const waitFor = async (check) => { for (let i = 0; i < 150; i++) { if (await check()) return true; await sleep(100); } return false; };
const rejection = async (p) => { try { await p; return 'resolved'; } catch (e) { return e; } };
const inPay = (script) => s.invoke('pay_eval', { script });
const settled = async (p) => { try { return await p; } catch (e) { return 'error: ' + e; } };
(async () => {
  const r = {};
  const events = [];
  await s.listen('pay-window', (e) => events.push(e.payload));
  r.closeNone = await s.invoke('close_pay_window');
  await sleep(300);
  r.eventsWithoutWindow = events.length;
  r.refused = await rejection(s.invoke('open_pay_window', { url: 'http://pay.halvoria.com/' }));
  await s.invoke('open_pay_window', { url: 'https://pay.halvoria.com/checkout', title: 'Gói '.repeat(50) });
  r.first = await s.invoke('pay_inspect');
  await s.invoke('open_pay_window', { url: 'https://pay.halvoria.com/other', title: '   ' });
  r.second = await s.invoke('pay_inspect');
  await s.invoke('open_pay_window', { url: ' https://pay.halvoria.com/third ', title: '  Thanh toán  ' });
  r.third = await s.invoke('pay_inspect');
  await s.invoke('pay_navigate', { url: 'data:text/html,<title>start</title><p>pay</p>' });
  r.started = await waitFor(async () => (await settled(inPay('return document.title'))) === 'start');
  r.inside = await inPay('return { bridge: typeof window.sondrel, internal: typeof window.__sondrelBridge, width: innerWidth, height: innerHeight };');
  for (const target of [`http://127.0.0.1:${PORT}/`, `https://localhost:${PORT}/`, `https://127.0.0.1:${PORT}/`]) {
    await inPay(`setTimeout(() => { location.href = ${JSON.stringify(target)}; }, 10); return 1;`);
  }
  await inPay(`window.open('http://127.0.0.1:${PORT}/popup'); return 1;`);
  await inPay(`const f = document.createElement('iframe'); f.src = 'http://127.0.0.1:${PORT}/frame'; document.body.appendChild(f); return 1;`);
  await sleep(1500);
  r.connectionsFromPay = await s.invoke('connections');
  // Links the user follows: WebKit may open a connection ahead of asking
  // (a preconnect), but no request is sent and nothing loads.
  await inPay(`const a = document.createElement('a'); a.href = 'http://127.0.0.1:${PORT}/link'; document.body.appendChild(a); setTimeout(() => a.click(), 10); return 1;`);
  await inPay(`const a = document.createElement('a'); a.target = '_blank'; a.href = 'https://127.0.0.1:${PORT}/tab'; document.body.appendChild(a); setTimeout(() => a.click(), 10); return 1;`);
  await sleep(1500);
  r.titleAfterRefused = await settled(inPay('return document.title'));
  r.requestsFromPay = await s.invoke('requests');
  r.windowsOpen = await s.invoke('window_labels');
  r.windowsAfterRefused = await s.invoke('pay_inspect');
  // Loaded through the same rule: another data: document.
  await s.invoke('pay_navigate', { url: 'data:text/html,<title>second</title>' });
  r.dataLoaded = await waitFor(async () => (await settled(inPay('return document.title'))) === 'second');
  // The same navigation from a window without the rule does connect.
  await s.invoke('control_window');
  await waitFor(async () => (await settled(s.invoke('control_eval', { script: 'return document.title' }))) === 'control');
  await s.invoke('control_eval', { script: `setTimeout(() => { location.href = 'http://127.0.0.1:${PORT}/control'; }, 10); return 1;` });
  r.controlSeen = await waitFor(async () => (await s.invoke('requests')) > 0);
  await s.invoke('control_close');
  r.closed = await s.invoke('close_pay_window');
  await waitFor(() => events.length >= 1);
  await sleep(300);
  r.eventsAfterCommand = events.length;
  r.afterClose = await s.invoke('pay_inspect');
  await s.invoke('open_pay_window', { url: 'https://pay.halvoria.com/again' });
  await s.invoke('pay_close_itself');
  await waitFor(() => events.length >= 2);
  await sleep(500);
  r.events = events;
  await s.invoke('report', r);
})().catch((error) => s.invoke('report', { error: String(error) }));
)JS";

// Copies the text's bytes as they are into the body type SchemeResponse takes. No terminator is
// added.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The whole scenario runs inside one page script that sends back a single JSON object. The
// assertions below read that object only after run() has returned.
TEST(PayWindowGtk, OpensReusesGuardsAndReportsItsClosing) {
    testing::XvfbServer xvfb;
    // Without a display no WebKit window can exist, so the test is skipped rather than failed.
    if (!xvfb.running()) GTEST_SKIP() << "Xvfb could not be started";
    testing::WindowTestEnvironment environment(xvfb.display());
    ConnectionCounter counter;
    std::string checks(kChecks);
    // Replaces the single %PORT% placeholder, 6 characters long, with the counter's port. For
    // example, "const PORT = %PORT%;" becomes "const PORT = 40123;" when the port is 40123.
    checks.replace(checks.find("%PORT%"), 6, std::to_string(counter.port()));

    webview::AppSettings settings;
    settings.name = "Halvoria Sondrel";
    settings.version = "1.0.0";
    settings.identifier = "org.example.pay-window-test";
    webview::WindowOptions main;
    main.label = "main";
    main.title = "Main";
    // Only the main window gets the bridge. The payment window the commands create is checked to
    // have none.
    main.bridge = true;
    settings.windows.push_back(main);
    // The main window's capability grants event listen and unlisten, which s.listen('pay-window')
    // in the script needs.
    settings.capabilities.push_back(
        webview::Capability{"default", {"main"}, {"core:event|listen", "core:event|unlisten"}});
    // Serves the page and its script from the app scheme, and returns nullopt for any other
    // address.
    settings.serve = [&](const std::string& uri) -> std::optional<webview::SchemeResponse> {
        if (uri == "sondrel://localhost/index.html") return webview::SchemeResponse{bytes_of(kPage), "text/html"};
        if (uri == "sondrel://localhost/check.js") return webview::SchemeResponse{bytes_of(checks), "text/javascript"};
        return std::nullopt;
    };

    // Filled by the script's final report command. It stays null if the run ends any other way,
    // for example through the watchdog.
    json report;
    webview::AppBuilder builder;
    builder.setup([](webview::App& app) -> Status {
        // Watchdog: if the script never reports, the app exits with code 3 after 120 seconds. A
        // stuck WebKit then fails EXPECT_EQ(code, 0) instead of hanging the suite.
        g_timeout_add_seconds(
            120, [](gpointer data) -> gboolean {
                static_cast<webview::App*>(data)->exit(3);
                return G_SOURCE_REMOVE;
            },
            &app);
        return {};
    });
    // Test-only commands are answered here. Any other command, open_pay_window and
    // close_pay_window among them, falls through to the real invoke_handler at the end.
    builder.invoke_handler([&](webview::Invocation& call) -> bool {
        webview::App& app = *call.app;
        // Looked up on each call, so a pay window that has closed is seen as null.
        auto pay = app.window("pay");
        if (call.command == "pay_inspect") {
            json seen = {{"open", pay != nullptr}};
            // A window without a title reports "?", which no expected value uses.
            if (pay) seen["title"] = pay->title() ? *pay->title() : "?";
            call.responder.resolve(seen);
            return true;
        }
        // Runs the script in the named window and answers with its result. If the window is
        // missing, the call is refused at once.
        if (call.command == "pay_eval" || call.command == "control_eval") {
            auto window = app.window(call.command == "pay_eval" ? "pay" : "control");
            if (!window) {
                call.responder.reject("no such window");
                return true;
            }
            // The callback keeps its own copy of the responder, because it runs after this handler
            // has already returned true.
            window->evaluate_script(call.payload.value("script", ""), [responder = call.responder](Result<json> result) {
                if (result) {
                    responder.resolve(*result);
                } else {
                    responder.reject(result.error());
                }
            });
            // WebKit may drop a script whose document is being replaced; the
            // page then hears a refusal instead of waiting for ever.
            g_timeout_add_full(
                G_PRIORITY_DEFAULT, 3000,
                [](gpointer data) -> gboolean {
                    // Fires after 3 seconds whether or not the script has answered. The heap copy
                    // of the responder passed alongside is deleted by the destroy function once
                    // the source is removed.
                    static_cast<webview::Responder*>(data)->reject("the script did not answer");
                    return G_SOURCE_REMOVE;
                },
                new webview::Responder(call.responder), [](gpointer data) { delete static_cast<webview::Responder*>(data); });
            return true;
        }
        // Opens a second window that does not have the payment window's navigation rule. It starts
        // on a data: page titled control, which the script waits for.
        if (call.command == "control_window") {
            webview::WindowOptions control;
            control.label = "control";
            control.url = "data:text/html,<title>control</title>";
            auto created = app.create_window(control);
            // The ternary is used as a statement: resolve with null on success, otherwise reject
            // with the creation error.
            created ? call.responder.resolve(nullptr) : call.responder.reject(created.error());
            return true;
        }
        // Lists which of the three labels have a live window. This lets the script show that the
        // blocked window.open and the _blank link created no window.
        if (call.command == "window_labels") {
            json labels = json::array();
            for (const char* label : {"main", "pay", "control"}) {
                if (app.window(label)) labels.push_back(label);
            }
            call.responder.resolve(labels);
            return true;
        }
        if (call.command == "control_close") {
            // The close result is ignored. The command answers null whether or not the window
            // existed.
            if (auto window = app.window("control")) (void)window->close();
            call.responder.resolve(nullptr);
            return true;
        }
        // Loads an address into the existing pay window instead of going through open_pay_window.
        // With no window, it rejects with "no window".
        if (call.command == "pay_navigate") {
            const Status navigated = pay ? pay->navigate(call.payload.value("url", "")) : Status(Error{"no window"});
            navigated ? call.responder.resolve(nullptr) : call.responder.reject(navigated.error());
            return true;
        }
        // Closes the window directly rather than through close_pay_window. This checks that a
        // window closing on its own still sends a pay-window event.
        if (call.command == "pay_close_itself") {
            // What the window manager's close button does.
            if (pay) (void)pay->close();
            call.responder.resolve(nullptr);
            return true;
        }
        // Reads the counter's atomics, so the script can check from inside the page that nothing
        // reached the listener.
        if (call.command == "connections") {
            call.responder.resolve(counter.connections());
            return true;
        }
        if (call.command == "requests") {
            call.responder.resolve(counter.requests());
            return true;
        }
        // The script's last command. It stores the payload and ends the run with exit code 0,
        // which run() returns below.
        if (call.command == "report") {
            report = call.payload;
            call.responder.resolve(nullptr);
            app.exit(0);
            return true;
        }
        // Everything not handled above goes to the real command table.
        return invoke_handler(call);
    });

    // build is called on a moved builder, so the builder must not be used after this line.
    auto built = std::move(builder).build(settings);
    ASSERT_TRUE(built) << built.error();
    // Blocks in the GTK main loop until exit(0) comes from report or exit(3) comes from the
    // watchdog.
    const int code = (*built)->run();

    EXPECT_EQ(code, 0);
    // An error key means the script threw, and the dump shows how far it got.
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_TRUE(report["closeNone"].is_null());
    EXPECT_EQ(report["eventsWithoutWindow"], 0);
    // Plain http to the payment host is refused with this message, and no window is opened.
    EXPECT_EQ(report["refused"], "This address cannot be opened");
    std::string first_title;
    // Expected title: the 50 repetitions of "Gói " that were sent come to 200 characters, and they
    // are cut to the first 120, which is 30 repetitions of 4 characters.
    for (int i = 0; i < 30; ++i) first_title += "Gói ";  // 120 characters
    EXPECT_EQ(report["first"], (json{{"open", true}, {"title", first_title}}));
    // A title of only spaces on the second open keeps the first title rather than resetting it.
    EXPECT_EQ(report["second"], (json{{"open", true}, {"title", first_title}}));
    // The third open's URL and title both carry surrounding spaces, and the title comes back
    // trimmed.
    EXPECT_EQ(report["third"], (json{{"open", true}, {"title", "Thanh toán"}}));
    EXPECT_EQ(report["started"], true) << report.dump();
    // Inside the payment window neither the public nor the internal bridge object exists, and the
    // inner size is 520 by 780.
    EXPECT_EQ(report["inside"], (json{{"bridge", "undefined"}, {"internal", "undefined"}, {"width", 520}, {"height", 780}}));
    // The title is still "start": none of the refused navigations or links replaced the data:
    // document.
    EXPECT_EQ(report["titleAfterRefused"], "start");
    // Zero connections came from the script navigations, window.open and the iframe. The links are
    // checked by requests only, because a preconnect may add connections.
    EXPECT_EQ(report["connectionsFromPay"], 0);
    EXPECT_EQ(report["requestsFromPay"], 0);
    // Only main and pay are open: window.open and the _blank link made no window, and control has
    // not been created yet at this point.
    EXPECT_EQ(report["windowsOpen"], (json{"main", "pay"})) << "no new window";
    EXPECT_EQ(report["windowsAfterRefused"]["open"], true);
    EXPECT_EQ(report["dataLoaded"], true);
    // Shows the counter would have seen the pay window's attempts: the same kind of navigation
    // from a window without the rule arrives as a request.
    EXPECT_EQ(report["controlSeen"], true) << "a window without the rule must connect";
    EXPECT_TRUE(report["closed"].is_null());
    // Exactly one event after the command close, even after the extra 300 ms wait.
    EXPECT_EQ(report["eventsAfterCommand"], 1);
    EXPECT_EQ(report["afterClose"], (json{{"open", false}}));
    // Two closed events: one from the command close and one from the window closing itself.
    EXPECT_EQ(report["events"], (json{{{"state", "closed"}}, {{"state", "closed"}}}));
}

}  // namespace
}  // namespace sondrel
