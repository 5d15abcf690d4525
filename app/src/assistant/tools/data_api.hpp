// How the assistant's tools read the maker's data API (ocean-layer and
// fish-habitat statistics, the species summary at a point, the zone
// summary, the fishing closures): one authenticated request with a time
// limit of its own, and one fixed reading of its outcome as data, no data
// (the server has nothing for this request) or a message for the user and
// the model. Nothing here throws; a tool decides whether "no data" is an
// error or a gap.
//
// The limits run to a minute, and a data server may take a request and send
// nothing; the turn's stop check goes with every request, so that a cancel
// ends it within about a second. Such a request fails with the tools'
// stopped text (kToolStoppedText), never as an unreachable server.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "http/http_request.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct DataAnswer {
    enum class Kind { data, no_data, failed };
    Kind kind = Kind::failed;
    nlohmann::json value;  // the payload, for Kind::data
    std::string message;   // for Kind::failed

    static DataAnswer data(nlohmann::json value) { return {Kind::data, std::move(value), {}}; }
    static DataAnswer no_data() { return {Kind::no_data, nullptr, {}}; }
    static DataAnswer failed(std::string message) { return {Kind::failed, nullptr, std::move(message)}; }
};

// The caller's session, the interface language of the question, and the
// turn's stop check (none: the requests are never given up).
struct DataApiContext {
    AuthState& auth;
    UiLanguage language;
    http::StopCheck stop_when;

    bool stopped() const { return http::asked_to_stop(stop_when); }
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::seconds kLayerStatsLimit{30};
inline constexpr std::chrono::seconds kPointSummaryLimit{45};
inline constexpr std::chrono::seconds kZoneSummaryLimit{60};

// Byte by byte: ASCII letters, digits and "*-._" are kept, a space becomes
// "+", every other byte "%XX" (upper-case hex).
std::string form_urlencode(std::string_view text);

// `path` begins with "/"; the query pairs follow it in their order (no "?"
// without pairs). The time limit replaces the client's for this request.
DataAnswer fetch_data_api(const DataApiContext& context, std::string_view method, std::string_view path,
                          const QueryPairs& query, const std::optional<nlohmann::json>& body,
                          std::chrono::seconds time_limit);

// A number with exactly `decimals` fraction digits, whatever the locale.
std::string fixed_decimals(double value, int decimals);

// "/api/ocean/{layer}/stats" over the box (four numbers in the caller's
// order), for the day when one is given.
DataAnswer fetch_layer_stats(const DataApiContext& context, std::string_view layer_id,
                             const std::array<double, 4>& box, const std::optional<std::string>& date);

// The layer "fish-habitat-{species}".
DataAnswer fetch_habitat_stats(const DataApiContext& context, std::string_view species_id,
                               const std::array<double, 4>& box, const std::optional<std::string>& date);

// The species summary at a point: its payload, or the failure's text ("no
// data" is the error "Sondrel API 404").
Result<nlohmann::json> fetch_point_summary(const DataApiContext& context, double lat, double lon,
                                           const std::vector<std::string>& species_ids,
                                           const std::optional<std::string>& date, bool include_environment,
                                           std::optional<double> max_nearby_km);

}  // namespace sondrel
