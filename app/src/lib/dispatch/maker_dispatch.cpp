// The commands that reach the maker's services and the world outside the
// page: the API proxy and the administrator sign-in (both on the async
// runtime, they wait on the network), the payment window (async: window
// operations wait for the main thread, which delivers the calls), and the
// two external links (in place: starting the opener does not wait).
#include "lib/dispatch/command_table.hpp"

#include <array>
#include <functional>

#include "core_api/desktop_api.hpp"
#include "core_api/desktop_login.hpp"
#include "core_api/maker_api_client.hpp"
#include "core_api/maker_service.hpp"
#include "lib/dispatch/async_command.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"
#include "pay_window/external_links.hpp"
#include "pay_window/pay_window.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

Status with_app(const Invocation& call, const std::function<Status(webview::App&)>& body) {
    if (call.app == nullptr) return Error{"the application is not running"};
    return body(*call.app);
}

void desktop_api_command(Invocation& call) {
    const CommandArgs args(call);
    auto api_call = args.record("call", read_desktop_api_call);
    if (refused(call, api_call)) return;
    answer(call, desktop_api(maker_api_client(), *api_call));
}

void desktop_login_command(Invocation& call) {
    const CommandArgs args(call);
    auto user = args.text("usr");
    if (refused(call, user)) return;
    auto password = args.text("pwd");
    if (refused(call, password)) return;
    // Required of the page, but the device is described by this build.
    auto device_info = args.text("deviceInfo");
    if (refused(call, device_info)) return;
    answer(call, desktop_login(maker_api_client(), kMakerAccountApiOrigin, *user, *password));
}

void open_pay_window_command(Invocation& call) {
    const CommandArgs args(call);
    auto url = args.text("url");
    if (refused(call, url)) return;
    auto title = args.optional_text("title");
    if (refused(call, title)) return;
    answer_status(call, with_app(call, [&](webview::App& app) { return open_pay_window(app, *url, *title); }));
}

void close_pay_window_command(Invocation& call) {
    answer_status(call, with_app(call, [](webview::App& app) { return close_pay_window(app); }));
}

void open_external_command(Invocation& call) {
    const CommandArgs args(call);
    auto url = args.text("url");
    if (refused(call, url)) return;
    answer_status(call, open_external(*url));
}

void open_fishing_zone_source_command(Invocation& call) {
    const CommandArgs args(call);
    auto url = args.text("url");
    if (refused(call, url)) return;
    answer_status(call, open_fishing_zone_source(*url));
}

constexpr std::array kMakerCommands = {
    CommandEntry{"desktop_login", run_async<desktop_login_command>},
    CommandEntry{"desktop_api", run_async<desktop_api_command>},
    CommandEntry{"open_external", open_external_command},
    CommandEntry{"open_fishing_zone_source", open_fishing_zone_source_command},
    CommandEntry{"open_pay_window", run_async<open_pay_window_command>},
    CommandEntry{"close_pay_window", run_async<close_pay_window_command>},
};

}  // namespace

std::span<const CommandEntry> maker_commands() { return kMakerCommands; }

}  // namespace sondrel
