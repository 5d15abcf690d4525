// The page's commands come in groups, one per part of the application, each
// group in its own file. The dispatcher joins them into one table; a name
// given by two groups is a programming error caught at start-up.
#pragma once

#include <span>
#include <string_view>

#include "webview/invocation.hpp"

namespace sondrel {

using CommandFn = void (*)(webview::Invocation&);

struct CommandEntry {
    std::string_view name;
    CommandFn run;
};

// The fishing-spot book and the stored conversations.
std::span<const CommandEntry> spot_and_chat_commands();
// The user guide the page hands the assistant.
std::span<const CommandEntry> assistant_guide_commands();
// The AIS store: live picture, status, history, pasted text, own vessel.
std::span<const CommandEntry> ais_commands();
// The NMEA links: their status, configuration and control.
std::span<const CommandEntry> link_commands();
// The release facts, quitting, and the update check and installation.
std::span<const CommandEntry> update_commands();
// The account, sign-up, saved zones and the backend API.
std::span<const CommandEntry> account_commands();

// The assistant's turns.
std::span<const CommandEntry> assistant_commands();

// The maker API proxy and sign-in, the payment window and external links.
std::span<const CommandEntry> maker_commands();

}  // namespace sondrel
