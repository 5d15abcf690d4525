// The commands about the application itself: its release facts, quitting,
// and the update check and installation. The two update commands are
// asynchronous (they wait on the network); they share the UpdateState and
// the updater that start-up registered.
#include "lib/dispatch/command_table.hpp"

#include <array>
#include <memory>

#include "lib/dispatch/async_command.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"
#include "updater/release_info.hpp"
#include "updater/update_commands.hpp"
#include "updater/update_state.hpp"
#include "updater/updater.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

void app_release_command(Invocation& call) { answer(call, updater::release_info_json()); }

void app_quit_command(Invocation& call) {
    if (call.app != nullptr) call.app->exit(0);
    answer(call, nlohmann::ordered_json(nullptr));
}

void update_check_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<UpdateState>("state");
    if (refused(call, state)) return;
    auto registered = args.state<updater::Updater>("updater");
    if (refused(call, registered)) return;
    answer(call, updater::update_check(**state, **registered));
}

void update_install_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<UpdateState>("state");
    if (refused(call, state)) return;
    auto registered = args.state<updater::Updater>("updater");
    if (refused(call, registered)) return;
    auto channel = args.channel("onEvent");
    if (refused(call, channel)) return;

    updater::Updater updater = **registered;
    // Without an action of its own the updater restarts this application.
    if (!updater.settings.restart) {
        updater.settings.restart = [app = call.app]() -> Status {
            if (app == nullptr) return Error{"no application to restart"};
            return app->restart();
        };
    }
    // A message the page can no longer receive is dropped; the
    // installation goes on.
    const auto send_event = [&](const nlohmann::ordered_json& event) { (void)channel->send_ordered(event); };
    Status installed = updater::update_install(**state, updater, send_event);
    if (installed) {
        // The application is starting again: this call gets no answer.
        call.responder.leave_unanswered();
        return;
    }
    answer(call, std::move(installed).take_error());
}

constexpr std::array kUpdateCommands = {
    CommandEntry{"app_release", app_release_command},
    CommandEntry{"update_check", run_async<update_check_command>},
    CommandEntry{"update_install", run_async<update_install_command>},
    CommandEntry{"app_quit", app_quit_command},
};

}  // namespace

std::span<const CommandEntry> update_commands() { return kUpdateCommands; }

}  // namespace sondrel
