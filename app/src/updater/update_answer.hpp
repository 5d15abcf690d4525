// The update service's answer to a check, read into the release it offers.
//
// The service answers 204 when it has nothing, else a JSON object with the
// release's "version" (or "name"; leading "v" characters ignored), optional
// "notes" and "pub_date", and the archive's "url" and "signature" either
// under "platforms" keyed by platform or at the top level. A release is
// offered only when its version ranks above the running one; the version is
// compared before the download members are looked for.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "updater/semantic_version.hpp"
#include "updater/update_state.hpp"

namespace sondrel::updater {

inline constexpr std::string_view kReleaseNotFound = "Could not fetch a valid release JSON from the remote";

// The outcome of one check: a record to offer, or none ("no update").
using CheckOutcome = std::optional<UpdateRecord>;

// Reads the service's status and body against the running version (its
// text is kept in the record as given).
Result<CheckOutcome> read_update_answer(int status, std::string_view body, std::string_view current_version);

// The offer as the page receives it: currentVersion, version, notes (null
// when blank), pubDate (the answer's "pub_date" when a string), forceUpdate
// (the answer's "force_update" when a boolean).
nlohmann::ordered_json update_info_json(const UpdateRecord& record);

}  // namespace sondrel::updater
