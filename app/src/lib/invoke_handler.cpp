// The command table: every name the page may call, joined from the groups
// of the application's parts. Names match exactly, byte for byte. A
// synchronous command answers on the thread that delivered the call; an
// asynchronous one moves the whole call to the async runtime first.
#include "lib/invoke_handler.hpp"

#include <cstdlib>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/dispatch/command_table.hpp"

namespace sondrel {

namespace {

// One line per group; a part of the application adds its group here.
constexpr std::span<const CommandEntry> (*kCommandGroups[])() = {
    spot_and_chat_commands,
    assistant_guide_commands,
    ais_commands,
    assistant_commands,
    link_commands,
    update_commands,
    maker_commands,
    account_commands,
};

std::unordered_map<std::string_view, CommandFn> join_command_groups() {
    std::unordered_map<std::string_view, CommandFn> table;
    for (auto group : kCommandGroups) {
        for (const CommandEntry& entry : group()) {
            if (!table.emplace(entry.name, entry.run).second) {
                std::fprintf(stderr, "command %.*s is registered twice\n",
                             static_cast<int>(entry.name.size()), entry.name.data());
                std::abort();
            }
        }
    }
    return table;
}

const std::unordered_map<std::string_view, CommandFn>& command_table() {
    static const std::unordered_map<std::string_view, CommandFn> table = join_command_groups();
    return table;
}

}  // namespace

bool invoke_handler(webview::Invocation& invocation) {
    const auto& table = command_table();
    const auto found = table.find(invocation.command);
    if (found == table.end()) return false;
    found->second(invocation);
    return true;
}

std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& entry : command_table()) names.push_back(entry.first);
    return names;
}

}  // namespace sondrel
