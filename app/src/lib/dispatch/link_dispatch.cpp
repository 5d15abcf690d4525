// The link commands. The status and the configuration answer in place; the
// other five move their call to the async runtime, read their arguments
// there and put their blocking work (locks, file writes, thread starts,
// network probes) on the runtime's blocking pool, holding their own share
// of the links manager, so that no worker of the runtime waits on a socket.
#include "lib/dispatch/command_table.hpp"

#include <array>
#include <exception>
#include <utility>

#include "ais_links/link_control_commands.hpp"
#include "ais_links/links_config_commands.hpp"
#include "lib/dispatch/async_command.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"
#include "links/links_config_reader.hpp"
#include "links/links_manager.hpp"
#include "runtime/async_runtime.hpp"

namespace sondrel {

namespace {

using links::LinksState;
using nlohmann::ordered_json;
using webview::Invocation;

// Runs `work` on the blocking pool and waits for it. Work that ends without
// a result (it threw) is answered with the runtime's description of that.
template <class Work>
Result<ordered_json> on_blocking_pool(Work work) {
    try {
        return platform::AsyncRuntime::instance().run_blocking(std::move(work));
    } catch (const std::exception& error) {
        return Error{error.what()};
    } catch (...) {
        return Error{"blocking work ended without a result"};
    }
}

void ais_links_status_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, ais_links_status(*(*links)->manager));
}

void ais_links_get_config_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, ais_links_get_config(*(*links)->manager));
}

void ais_links_set_config_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    auto config = args.record("config", links::read_links_config);
    if (refused(call, config)) return;
    answer(call, on_blocking_pool([manager = (*links)->manager, config = std::move(*config)]() mutable {
               return ais_links_set_config(*manager, std::move(config));
           }));
}

void ais_links_scan_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, on_blocking_pool([manager = (*links)->manager] { return ais_links_scan(manager); }));
}

void ais_links_restart_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    auto id = args.text("id");
    if (refused(call, id)) return;
    answer(call, on_blocking_pool([manager = (*links)->manager, id = std::move(*id)] {
               return ais_links_restart(*manager, id);
           }));
}

void listen_udp_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    auto port = args.port("port");
    if (refused(call, port)) return;
    answer(call, on_blocking_pool([manager = (*links)->manager, port = *port] { return listen_udp(*manager, port); }));
}

void stop_udp_command(Invocation& call) {
    const CommandArgs args(call);
    auto links = args.state<LinksState>("links");
    if (refused(call, links)) return;
    answer(call, on_blocking_pool([manager = (*links)->manager] { return stop_udp(*manager); }));
}

constexpr std::array kLinkCommands = {
    CommandEntry{"listen_udp", run_async<listen_udp_command>},
    CommandEntry{"stop_udp", run_async<stop_udp_command>},
    CommandEntry{"ais_links_status", ais_links_status_command},
    CommandEntry{"ais_links_get_config", ais_links_get_config_command},
    CommandEntry{"ais_links_set_config", run_async<ais_links_set_config_command>},
    CommandEntry{"ais_links_scan", run_async<ais_links_scan_command>},
    CommandEntry{"ais_links_restart", run_async<ais_links_restart_command>},
};

}  // namespace

std::span<const CommandEntry> link_commands() { return kLinkCommands; }

}  // namespace sondrel
