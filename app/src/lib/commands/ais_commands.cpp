#include "lib/commands/ais_commands.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "json/optional_json.hpp"
#include "lib/commands/ais_json.hpp"
#include "lib/commands/demo_voyage.hpp"
#include "links/links_status.hpp"
#include "links/own_mmsi_cache.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "store/ais_ingest.hpp"
#include "store/ais_queries.hpp"
#include "store/ais_upsert.hpp"
#include "time/store_time.hpp"

namespace sondrel {

using nlohmann::ordered_json;

Result<ordered_json> ais_status(AisState& state, links::LinksState& links) {
    auto stats = store_stats(state.store);
    if (!stats) return std::move(stats).take_error();

    std::uint64_t sentences_ok = 0;
    std::uint64_t sentences_ignored = 0;
    std::optional<std::string> last_error;
    std::optional<std::uint16_t> udp_port;
    {
        auto runtime = state.runtime.lock();
        if (!runtime) return std::move(runtime).take_error();
        sentences_ok = (*runtime)->sentences_ok + links.manager->options->sentences_total.load();
        sentences_ignored = (*runtime)->sentences_ignored;
        last_error = (*runtime)->last_error;
        udp_port = links::listening_udp_port(*links.manager);
    }

    ordered_json out;
    out["dbPath"] = stats->db_path;
    out["ownMmsi"] = json::optional_json(stats->own_mmsi);
    out["vesselCount"] = stats->vessel_count;
    out["sampleCount"] = stats->sample_count;
    out["oldestSampleAt"] = json::optional_json(stats->oldest_sample_at);
    out["newestSampleAt"] = json::optional_json(stats->newest_sample_at);
    out["sentencesOk"] = sentences_ok;
    out["sentencesIgnored"] = sentences_ignored;
    out["lastError"] = json::optional_json(last_error);
    out["udpPort"] = json::optional_json(udp_port);
    return out;
}

Result<ordered_json> ingest_nmea(AisState& state, const std::string& text) {
    auto parser = state.parser.lock();
    if (!parser) return std::move(parser).take_error();
    auto result = ingest_nmea_text(state.store, **parser, text, state.store.clock());
    if (!result) return std::move(result).take_error();
    // A runtime lock that is unusable only loses the counting; the text has
    // been stored, and the page is told what it held.
    if (auto runtime = state.runtime.lock()) {
        (*runtime)->sentences_ok += result->decoded;
        (*runtime)->sentences_ignored += result->ignored;
        (*runtime)->last_error.reset();
    }
    return ingest_result_to_json(*result);
}

Result<ordered_json> list_vessels(AisState& state, const std::string& from, const std::string& to) {
    auto summaries = track_summary(state.store, from, to);
    if (!summaries) return std::move(summaries).take_error();
    auto out = ordered_json::array();
    for (const TrackSummary& summary : *summaries) out.push_back(track_summary_to_json(summary));
    return out;
}

Result<ordered_json> load_tracks(AisState& state, const std::vector<std::uint32_t>& mmsis, const std::string& from,
                                 const std::string& to) {
    auto tracks = load_track_samples(state.store, mmsis, from, to);
    if (!tracks) return std::move(tracks).take_error();
    auto out = ordered_json::array();
    for (const VesselTrack& track : *tracks) out.push_back(vessel_track_to_json(track));
    return out;
}

namespace {

// Changes the own-MMSI setting and hands it to the links before the caller
// answers, so that the next GPS fix of every link goes under the new MMSI.
// A change that failed changed nothing, so the links keep what they carry.
Status change_own_mmsi(AisState& state, links::LinksState& links, std::optional<std::uint32_t> mmsi) {
    auto stored = store_own_mmsi(state.store, mmsi);
    if (stored) links::refresh_own_mmsi(*links.manager);
    return stored;
}

// Every report of the demo voyage, built before the store is locked: the
// links wait on that lock while the voyage is written.
std::vector<TargetReport> demo_voyage_reports(UtcTime start) {
    std::vector<TargetReport> reports;
    reports.reserve(demo_vessels.size() * (demo_last_step + 1));
    for (const DemoVessel& vessel : demo_vessels) {
        for (int k = 0; k <= demo_last_step; ++k) reports.push_back(demo_report(vessel, k, start));
    }
    return reports;
}

// The old demo vessels out, the demo's own MMSI in, and the voyage stored,
// as one step: a voyage stopped half-way would leave the demo vessels gone
// or half sailed, or the own MMSI moved with no own vessel to show for it.
Status write_demo_voyage(const AisStore& store, std::vector<TargetReport> reports) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    return in_one_transaction(guard->db(), [&reports](SqliteDb& db) -> Status {
        const std::string list = demo_mmsi_list();
        if (auto deleted = db.execute_batch("DELETE FROM ais_track_samples WHERE mmsi IN (" + list +
                                            "); DELETE FROM ais_targets WHERE mmsi IN (" + list + ");");
            !deleted) {
            return deleted;
        }
        if (auto own = store_own_mmsi_in_transaction(db, demo_own_mmsi); !own) return own;
        for (TargetReport& report : reports) {
            if (auto stored = upsert_target_in_transaction(db, std::move(report)); !stored) {
                return std::move(stored).take_error();
            }
        }
        return {};
    });
}

}  // namespace

Result<ordered_json> set_own_mmsi(AisState& state, links::LinksState& links, std::optional<std::uint32_t> mmsi) {
    auto stored = change_own_mmsi(state, links, mmsi);
    if (!stored) return std::move(stored).take_error();
    return ordered_json(nullptr);
}

Result<ordered_json> seed_demo(AisState& state, links::LinksState& links) {
    const UtcTime now = state.store.clock()();
    const UtcTime start = now - demo_span;
    if (auto written = write_demo_voyage(state.store, demo_voyage_reports(start)); !written) {
        return std::move(written).take_error();
    }
    // After the store lock is gone: the refresh takes it again.
    links::refresh_own_mmsi(*links.manager);

    ordered_json out;
    out["from"] = format_store_time(start);
    out["to"] = format_store_time(now);
    out["ownMmsi"] = demo_own_mmsi;
    auto mmsis = ordered_json::array();
    for (const DemoVessel& vessel : demo_vessels) mmsis.push_back(vessel.mmsi);
    out["mmsi"] = std::move(mmsis);
    return out;
}

Result<ordered_json> clear_history(AisState& state) {
    auto guard = lock_ais_store(state.store);
    if (!guard) return std::move(guard).take_error();
    // One step: a failure must not take the tracks and leave the vessels.
    auto deleted = in_one_transaction(guard->db(), [](SqliteDb& db) {
        return db.execute_batch("DELETE FROM ais_track_samples; DELETE FROM ais_targets;");
    });
    if (!deleted) return std::move(deleted).take_error();
    return ordered_json(nullptr);
}

std::int64_t live_age_ms(std::optional<double> max_age_minutes) {
    if (!max_age_minutes || !std::isfinite(*max_age_minutes) || *max_age_minutes <= 0) return default_live_age_ms;
    return static_cast<std::int64_t>(std::min(*max_age_minutes, max_live_age_minutes) * 60'000.0);
}

Result<ordered_json> ais_live(links::LinksState& links, std::optional<double> max_age_minutes) {
    const AisStore& store = links.manager->options->store;
    const UtcTime now = store.clock()();
    const UtcTime cutoff = now - std::chrono::milliseconds(live_age_ms(max_age_minutes));

    auto own = latest_own_position(store);
    if (!own) return std::move(own).take_error();
    auto targets = live_targets(store, format_store_time(cutoff), live_targets_limit);
    if (!targets) return std::move(targets).take_error();

    auto listed = ordered_json::array();
    listed.get_ref<ordered_json::array_t&>().reserve(targets->size());
    for (const AisTarget& target : *targets) {
        if (target.is_own || (*own && target.mmsi == (*own)->mmsi)) continue;
        listed.push_back(ais_target_to_json(target));
    }
    ordered_json out;
    out["at"] = format_store_time(now);
    out["own"] = *own ? ais_target_to_json(**own) : ordered_json(nullptr);
    out["targets"] = std::move(listed);
    return out;
}

Result<ordered_json> own_vessel_position(AssistantState& state) {
    auto own = latest_own_position(state.ais);
    if (!own) return std::move(own).take_error();
    return *own ? ais_target_to_json(**own) : ordered_json(nullptr);
}

}  // namespace sondrel
