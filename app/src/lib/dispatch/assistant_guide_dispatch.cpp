// The command by which the page hands the assistant its user guide. It is
// synchronous: the guide is folded and swapped in on the calling thread,
// and the page learns how many articles were stored.
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/assistant_state.hpp"
#include "assistant/guide/set_guide_command.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

void assistant_set_guide_command(Invocation& call) {
    const CommandArgs args(call);
    auto state = args.state<AssistantState>("state");
    if (refused(call, state)) return;
    auto language = args.optional_text("language");
    if (refused(call, language)) return;
    auto articles = args.record("articles", read_guide_articles);
    if (refused(call, articles)) return;
    auto stored = assistant_set_guide((*state)->guide, *language, std::move(articles).value());
    if (!stored) {
        answer(call, std::move(stored).take_error());
        return;
    }
    answer(call, nlohmann::ordered_json(*stored));
}

constexpr std::array kGuideCommands = {
    CommandEntry{"assistant_set_guide", assistant_set_guide_command},
};

}  // namespace

std::span<const CommandEntry> assistant_guide_commands() { return kGuideCommands; }

}  // namespace sondrel
