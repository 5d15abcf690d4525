// The first input item of every assistant turn: a developer message that
// tells the model the date, the interface language, what the user sees on
// the map (view, picked point, timeline date, attached zone, the layers of
// the workspace and what the plan locks), the own vessel's latest position
// and the size of the fishing-ground book. It is English: it is meant for the
// model, not for the user.
//
// Lines whose facts are missing are left out; a store that fails drops its
// line; entries from the page that do not pass (ids that are not slugs,
// invalid boxes, a zone that is not a polygon) are skipped. Building the
// message never fails. Numbers are written with std::to_chars (fixed_text),
// never in the process locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assistant/request/map_context.hpp"
#include "core/result.hpp"
#include "sondrel_auth/ui_language.hpp"
#include "store/ais_queries.hpp"
#include "store/spot_store.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

// What the message is made of, the stores already read.
struct ContextFacts {
    UtcTime now;
    UiLanguage language = UiLanguage::vietnamese;
    const MapContext* map = nullptr;
    Result<std::optional<AisTarget>> own_vessel = std::optional<AisTarget>{};
    Result<std::size_t> spot_count = std::size_t{0};
};

// The lines joined with "\n", without a line break after the last.
std::string context_message(const ContextFacts& facts);

// Reads the own vessel and the book size from the stores, then the same.
std::string context_message(const MapContext& map, UiLanguage language, const AisStore& ais,
                            const SpotStore& spots, UtcTime now);

// The lines of the map workspace, in order.
std::vector<std::string> workspace_lines(const WorkspaceContext& workspace);

// "Vietnamese (vi)", "English (en)", …
const char* language_name(UiLanguage language);

}  // namespace sondrel
