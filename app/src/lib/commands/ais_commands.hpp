// The bodies of the page's AIS commands, as plain functions over the shared
// states. The dispatcher reads the arguments and answers with the JSON value
// or the error text returned here; every store error reaches the page as the
// store's own text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assistant/assistant_state.hpp"
#include "core/result.hpp"
#include "lib/ais_state.hpp"
#include "links/links_manager.hpp"

namespace sondrel {

// The map's look-back when the page gives none (or nothing usable), and the
// longest it may ask for.
inline constexpr std::int64_t default_live_age_ms = 30 * 60'000;
inline constexpr double max_live_age_minutes = 10'080;
// ais_live answers at most this many vessels besides the own one.
inline constexpr std::uint64_t live_targets_limit = 2'000;

// dbPath, ownMmsi, vesselCount, sampleCount, oldestSampleAt, newestSampleAt,
// sentencesOk (pasted plus every link's), sentencesIgnored, lastError, udpPort.
Result<nlohmann::ordered_json> ais_status(AisState& state, links::LinksState& links);

// Pasted NMEA text into the store; the counters of what it held.
Result<nlohmann::ordered_json> ingest_nmea(AisState& state, const std::string& text);

// The vessels with track samples between from and to (RFC 3339, inclusive).
Result<nlohmann::ordered_json> list_vessels(AisState& state, const std::string& from, const std::string& to);

// The tracks of the listed vessels between from and to; [] for no vessel.
Result<nlohmann::ordered_json> load_tracks(AisState& state, const std::vector<std::uint32_t>& mmsis,
                                           const std::string& from, const std::string& to);

// Sets the own vessel's MMSI, or clears it with none; answers null. The
// links' copy of the setting is refreshed before the answer, so the next
// GPS fix of every link is written under the new MMSI. A change that fails
// changes nothing (store_own_mmsi) and is answered with its error.
Result<nlohmann::ordered_json> set_own_mmsi(AisState& state, links::LinksState& links,
                                            std::optional<std::uint32_t> mmsi);

// Replaces the three demo vessels with six hours of voyage each, ending now,
// under the demo's own MMSI, in one step: on an error nothing of it is
// stored. The demo's own MMSI reaches the links as set_own_mmsi's does.
Result<nlohmann::ordered_json> seed_demo(AisState& state, links::LinksState& links);

// Deletes every vessel and track sample, or on an error nothing; the own
// MMSI stays. Answers null.
Result<nlohmann::ordered_json> clear_history(AisState& state);

// Milliseconds ais_live looks back for a maxAgeMinutes argument.
std::int64_t live_age_ms(std::optional<double> max_age_minutes);

// The live picture: {at, own, targets}, the own vessel only under own.
Result<nlohmann::ordered_json> ais_live(links::LinksState& links, std::optional<double> max_age_minutes);

// The own vessel's latest position, or null.
Result<nlohmann::ordered_json> own_vessel_position(AssistantState& state);

}  // namespace sondrel
