// The AIS store's readers, the own-MMSI writer and the purge.
#include "store/ais_queries.hpp"

#include "sqlite/row_reading.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "sqlite/statement_binding.hpp"
#include "store/own_gps_row.hpp"
#include "time/store_time.hpp"

#include <algorithm>
#include <limits>

namespace sondrel {
namespace {

// The columns of the two target queries, in the order read_target expects.
constexpr std::string_view kTargetColumns =
    "mmsi, name, is_own, ship_class, lat, lon, cog, sog, heading, nav_status, "
    "COALESCE(position_at, last_seen_at)";

std::string target_query(std::string_view rest) {
    std::string sql = "SELECT ";
    sql += kTargetColumns;
    sql += ' ';
    sql += rest;
    return sql;
}

std::uint32_t low_32_bits(std::int64_t value) { return static_cast<std::uint32_t>(value); }

Result<AisTarget> read_target(const SqliteStatement& statement) {
    RowReader row(statement);
    AisTarget target;
    target.mmsi = low_32_bits(row.int64(0));
    target.name = row.optional_text(1);
    target.is_own = row.int64(2) != 0;
    target.ship_class = row.text(3);
    target.lat = row.real(4);
    target.lon = row.real(5);
    target.cog = row.optional_real(6);
    target.sog = row.optional_real(7);
    target.heading = row.optional_real(8);
    target.nav_status = row.optional_text(9);
    target.position_at = row.text(10);
    if (auto read = row.status(); !read) return std::move(read).take_error();
    return target;
}

Result<std::int64_t> single_count(SqliteDb& db, std::string_view sql) {
    auto statement = db.prepare_cached(sql);
    if (!statement) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::int64_t{0};
    return statement->column_int64(0);
}

Result<std::optional<std::string>> single_optional_text(SqliteDb& db, std::string_view sql) {
    auto statement = db.prepare_cached(sql);
    if (!statement) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::optional<std::string>{};
    return statement->column_optional_text(0);
}

std::uint32_t capped_count(std::int64_t count) {
    if (count < 0) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

struct Window {
    std::string from;
    std::string to;
};

Result<Window> normalize_window(std::string_view from, std::string_view to) {
    auto from_text = normalize_time_text(from);
    if (!from_text) return std::move(from_text).take_error();
    auto to_text = normalize_time_text(to);
    if (!to_text) return std::move(to_text).take_error();
    return Window{std::move(*from_text), std::move(*to_text)};
}

Status bind_window(SqliteStatement& statement, const Window& window) {
    return bind_values(statement, window.from, window.to);
}

// One vessel's samples as read, before thinning. A long history holds
// hundreds of thousands of samples of which at most 1,500 are returned, so
// their time texts wait in one shared buffer and only the kept samples
// become TrackSample records.
struct RawSample {
    std::size_t time_offset = 0;
    std::size_t time_length = 0;
    double lat = 0;
    double lon = 0;
    std::optional<double> cog;
    std::optional<double> sog;
};

struct RawTrack {
    std::uint32_t mmsi = 0;
    std::optional<std::string> name;
    bool is_own = false;
    std::vector<RawSample> samples;
};

struct RawTracks {
    std::vector<RawTrack> tracks;
    std::string times;  // the sampled_at texts, back to back
};

// The samples of the listed vessels in the window, grouped by vessel, under
// the store lock.
Result<RawTracks> read_tracks(const AisStore& store, const Window& window, const std::string& mmsi_list) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    auto statement = guard->db().prepare(
        "SELECT t.mmsi, tgt.name, COALESCE(tgt.is_own, 0), t.sampled_at, t.lat, t.lon, t.cog, t.sog "
        "FROM ais_track_samples t LEFT JOIN ais_targets tgt ON tgt.mmsi = t.mmsi "
        "WHERE t.sampled_at >= ?1 AND t.sampled_at <= ?2 AND t.mmsi IN (" +
        mmsi_list + ") ORDER BY t.mmsi ASC, t.sampled_at ASC");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_window(*statement, window); !bound) return std::move(bound).take_error();

    RawTracks raw;
    Status read = for_each_row(*statement, [&raw](const SqliteStatement& statement_row) -> Status {
        RowReader row(statement_row);
        const std::uint32_t mmsi = low_32_bits(row.int64(0));
        const bool starts_track = raw.tracks.empty() || raw.tracks.back().mmsi != mmsi;
        // Name and own flag are the same on every row of a vessel.
        auto name = starts_track ? row.optional_text(1) : std::nullopt;
        const bool is_own = starts_track && row.int64(2) != 0;
        const std::string_view sampled_at = row.text_view(3);
        RawSample sample;
        sample.lat = row.real(4);
        sample.lon = row.real(5);
        sample.cog = row.optional_real(6);
        sample.sog = row.optional_real(7);
        if (Status status = row.status(); !status) return status;
        sample.time_offset = raw.times.size();
        sample.time_length = sampled_at.size();
        raw.times += sampled_at;
        if (starts_track) {
            raw.tracks.push_back(RawTrack{mmsi, std::move(name), is_own, {}});
        }
        raw.tracks.back().samples.push_back(sample);
        return {};
    });
    if (!read) return std::move(read).take_error();
    return raw;
}

// Positions kept when n samples are thinned to `keep`: k x (n - 1) / (keep - 1)
// for k = 0 .. keep - 1, so the first and the last are always among them.
std::vector<std::size_t> thinned_positions(std::size_t n, std::size_t keep) {
    std::vector<std::size_t> positions;
    if (n <= keep || keep == 0) {
        positions.resize(n);
        for (std::size_t i = 0; i < n; ++i) positions[i] = i;
        return positions;
    }
    if (keep == 1) return {0};
    positions.reserve(keep);
    for (std::size_t k = 0; k < keep; ++k) {
        positions.push_back(static_cast<std::size_t>(static_cast<std::uint64_t>(k) * (n - 1) / (keep - 1)));
    }
    return positions;
}

Status run_with_mmsi(SqliteDb& db, std::string_view sql, std::uint32_t mmsi) {
    auto statement = db.prepare_cached(sql);
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, mmsi); !bound) return bound;
    return statement->run();
}

// The stored class of a vessel; none without a row.
Result<std::optional<std::string>> ship_class_of(SqliteDb& db, std::uint32_t mmsi) {
    auto statement = db.prepare_cached("SELECT ship_class FROM ais_targets WHERE mmsi = ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, mmsi); !bound) return std::move(bound).take_error();
    return first_row_text(*statement);
}

// The row of an MMSI that is no longer the own one becomes an ordinary
// vessel again, unless only the own ship's GPS fixes built it: then it is
// the own ship's former identity and keeps its mark and everything else
// (own_gps_row.hpp). An ordinary vessel keeps nothing the GPS may have
// written: it loses its position and motion in the same statement that
// unmarks it, and is placed again by its own next position report.
Status unmark_former_own(SqliteDb& db, std::uint32_t former) {
    auto ship_class = ship_class_of(db, former);
    if (!ship_class) return std::move(ship_class).take_error();
    if (!*ship_class || built_only_from_own_gps(**ship_class)) return {};
    return run_with_mmsi(db,
                         "UPDATE ais_targets SET is_own = 0, lat = NULL, lon = NULL, cog = NULL, sog = NULL, "
                         "heading = NULL, position_at = NULL WHERE mmsi = ?1",
                         former);
}

}  // namespace

Result<std::vector<AisTarget>> live_targets(const AisStore& store, std::string_view cutoff, std::uint64_t limit) {
    auto cutoff_text = normalize_time_text(cutoff);
    if (!cutoff_text) return std::move(cutoff_text).take_error();

    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    // The hour condition is implied by the full one (a text at or after the
    // cutoff has a 13-character prefix at or after the cutoff's), so it
    // changes no answer; it lets the hour index narrow the scan.
    auto statement = guard->db().prepare_cached(target_query(
        "FROM ais_targets WHERE lat IS NOT NULL AND lon IS NOT NULL "
        "AND COALESCE(position_at, last_seen_at) >= ?1 "
        "AND substr(COALESCE(position_at, last_seen_at), 1, 13) >= substr(?1, 1, 13) "
        "ORDER BY COALESCE(position_at, last_seen_at) DESC LIMIT ?2"));
    if (!statement) return std::move(statement).take_error();
    const auto sql_limit = static_cast<std::int64_t>(
        std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    if (auto bound = bind_values(*statement, *cutoff_text, sql_limit); !bound) return std::move(bound).take_error();
    // The live list is usually full (a busy receiver has more vessels than
    // the map's limit), so room for it is taken once.
    return read_rows<AisTarget>(*statement, read_target, static_cast<std::size_t>(std::min<std::uint64_t>(limit, 4096)));
}

Result<std::optional<AisTarget>> latest_own_position(const AisStore& store) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    SqliteDb& db = guard->db();
    auto own_mmsi = read_own_mmsi(db);
    if (!own_mmsi) return std::move(own_mmsi).take_error();

    auto statement = db.prepare_cached(target_query(
        "FROM ais_targets WHERE lat IS NOT NULL AND lon IS NOT NULL AND (mmsi = ?1 OR is_own = 1) "
        "ORDER BY (mmsi = ?1) DESC, COALESCE(position_at, last_seen_at) DESC LIMIT 1"));
    if (!statement) return std::move(statement).take_error();
    // -1 matches no row: without an own MMSI only rows marked own count.
    const std::int64_t mmsi_parameter = *own_mmsi ? static_cast<std::int64_t>(**own_mmsi) : -1;
    if (auto bound = bind_values(*statement, mmsi_parameter); !bound) return std::move(bound).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::optional<AisTarget>{};
    auto target = read_target(*statement);
    if (!target) return std::move(target).take_error();
    return std::optional<AisTarget>{std::move(*target)};
}

Result<StoreStats> store_stats(const AisStore& store) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    SqliteDb& db = guard->db();

    auto vessels = single_count(db, "SELECT COUNT(*) FROM ais_targets");
    if (!vessels) return std::move(vessels).take_error();
    auto samples = single_count(db, "SELECT COUNT(*) FROM ais_track_samples");
    if (!samples) return std::move(samples).take_error();
    auto oldest = single_optional_text(db, "SELECT MIN(sampled_at) FROM ais_track_samples");
    if (!oldest) return std::move(oldest).take_error();
    auto newest = single_optional_text(db, "SELECT MAX(sampled_at) FROM ais_track_samples");
    if (!newest) return std::move(newest).take_error();
    auto own_mmsi = read_own_mmsi(db);
    if (!own_mmsi) return std::move(own_mmsi).take_error();

    StoreStats stats;
    stats.db_path = store.path();
    stats.own_mmsi = *own_mmsi;
    stats.vessel_count = capped_count(*vessels);
    stats.sample_count = capped_count(*samples);
    stats.oldest_sample_at = std::move(*oldest);
    stats.newest_sample_at = std::move(*newest);
    return stats;
}

void thin_track(std::vector<TrackSample>& samples, std::size_t keep) {
    if (samples.size() <= keep) return;
    std::vector<TrackSample> kept;
    for (const std::size_t position : thinned_positions(samples.size(), keep)) {
        kept.push_back(std::move(samples[position]));
    }
    samples = std::move(kept);
}

Result<std::vector<VesselTrack>> load_track_samples(const AisStore& store, const std::vector<std::uint32_t>& mmsis,
                                                    std::string_view from, std::string_view to) {
    if (mmsis.empty()) return std::vector<VesselTrack>{};
    auto window = normalize_window(from, to);
    if (!window) return std::move(window).take_error();

    // The list goes into the statement text; it holds only decimal numbers.
    std::string mmsi_list;
    for (const std::uint32_t mmsi : mmsis) {
        if (!mmsi_list.empty()) mmsi_list += ',';
        mmsi_list += std::to_string(mmsi);
    }

    auto read = read_tracks(store, *window, mmsi_list);
    if (!read) return std::move(read).take_error();
    const RawTracks& raw = *read;

    std::vector<VesselTrack> tracks;
    tracks.reserve(raw.tracks.size());
    for (const RawTrack& raw_track : raw.tracks) {
        VesselTrack track{raw_track.mmsi, raw_track.name, raw_track.is_own, {}};
        const auto positions = thinned_positions(raw_track.samples.size(), max_track_samples);
        track.samples.reserve(positions.size());
        for (const std::size_t position : positions) {
            const RawSample& sample = raw_track.samples[position];
            track.samples.push_back(TrackSample{raw.times.substr(sample.time_offset, sample.time_length),
                                                sample.lat, sample.lon, sample.cog, sample.sog});
        }
        tracks.push_back(std::move(track));
    }
    std::stable_sort(tracks.begin(), tracks.end(), [](const VesselTrack& a, const VesselTrack& b) {
        if (a.is_own != b.is_own) return a.is_own;
        return a.mmsi < b.mmsi;
    });
    return tracks;
}

Result<std::vector<TrackSummary>> track_summary(const AisStore& store, std::string_view from, std::string_view to) {
    auto window = normalize_window(from, to);
    if (!window) return std::move(window).take_error();

    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    auto statement = guard->db().prepare_cached(
        "SELECT t.mmsi, tgt.name, COALESCE(tgt.is_own, 0), COALESCE(tgt.ship_class, 'unknown'), COUNT(*), "
        "MIN(t.sampled_at), MAX(t.sampled_at), tgt.lat, tgt.lon, tgt.cog, tgt.sog "
        "FROM ais_track_samples t LEFT JOIN ais_targets tgt ON tgt.mmsi = t.mmsi "
        "WHERE t.sampled_at >= ?1 AND t.sampled_at <= ?2 GROUP BY t.mmsi "
        "ORDER BY COALESCE(tgt.is_own, 0) DESC, MAX(t.sampled_at) DESC");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_window(*statement, *window); !bound) return std::move(bound).take_error();
    return read_rows<TrackSummary>(*statement, [](const SqliteStatement& s) -> Result<TrackSummary> {
        RowReader row(s);
        TrackSummary summary;
        summary.mmsi = low_32_bits(row.int64(0));
        summary.name = row.optional_text(1);
        summary.is_own = row.int64(2) != 0;
        summary.ship_class = row.text(3);
        summary.sample_count = low_32_bits(row.int64(4));
        summary.first_at = row.text(5);
        summary.last_at = row.text(6);
        summary.lat = row.optional_real(7);
        summary.lon = row.optional_real(8);
        summary.cog = row.optional_real(9);
        summary.sog = row.optional_real(10);
        if (auto read = row.status(); !read) return std::move(read).take_error();
        return summary;
    });
}

Status store_own_mmsi_in_transaction(SqliteDb& db, std::optional<std::uint32_t> mmsi) {
    // A former value that cannot be read (the file was changed from outside)
    // counts as none and is replaced or deleted: refusing here would leave
    // the store failing every upsert for good, with no way to put the
    // setting right. A database error still stops the change.
    auto former = read_own_mmsi_setting(db);
    if (!former) return std::move(former).take_error();

    if (!mmsi) {
        if (auto deleted = db.execute("DELETE FROM app_settings WHERE key = 'own_mmsi'"); !deleted) return deleted;
        if (!former->mmsi) return {};
        return unmark_former_own(db, *former->mmsi);
    }

    auto write = db.prepare_cached(
        "INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!write) return std::move(write).take_error();
    if (auto bound = bind_values(*write, "own_mmsi", std::to_string(*mmsi)); !bound) return bound;
    if (auto written = write->run(); !written) return written;

    if (auto marked = run_with_mmsi(db, "UPDATE ais_targets SET is_own = 1 WHERE mmsi = ?1", *mmsi); !marked) {
        return marked;
    }
    if (former->mmsi && *former->mmsi != *mmsi) return unmark_former_own(db, *former->mmsi);
    return {};
}

Status store_own_mmsi(const AisStore& store, std::optional<std::uint32_t> mmsi) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    // One step: a setting written while its former vessel stays marked would
    // stay so for good, since a retry finds the setting already changed and
    // the vessel's own reports keep its mark.
    return in_one_transaction(guard->db(),
                              [mmsi](SqliteDb& db) { return store_own_mmsi_in_transaction(db, mmsi); });
}

Status purge_track_samples(const AisStore& store, UtcTime cutoff) {
    const std::string cutoff_text = format_store_time(cutoff);
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    auto statement = guard->db().prepare_cached("DELETE FROM ais_track_samples WHERE sampled_at < ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, cutoff_text); !bound) return bound;
    return statement->run();
}

}  // namespace sondrel
