// upsert_target: own-MMSI mark, merge table, and the track sampling rule.
#include "store/ais_upsert.hpp"

#include "sqlite/row_reading.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/statement_binding.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "store/own_gps_row.hpp"
#include "time/store_time.hpp"

#include <chrono>
#include <cmath>

namespace sondrel {
namespace {

// The stored state of a vessel that a report is merged with.
struct ExistingTarget {
    std::optional<std::string> name;
    std::optional<double> lat, lon, cog, sog, heading;
    std::optional<std::string> nav_status;
    std::string ship_class;
    bool is_own = false;
    std::optional<std::string> source_device_id;
    std::optional<std::string> position_at;
};

Result<std::optional<ExistingTarget>> read_existing_target(SqliteDb& db, std::uint32_t mmsi) {
    auto statement = db.prepare_cached(
        "SELECT name, lat, lon, cog, sog, heading, nav_status, ship_class, is_own, source_device_id, "
        "position_at FROM ais_targets WHERE mmsi = ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, mmsi); !bound) return std::move(bound).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::optional<ExistingTarget>{};

    RowReader row_reader(*statement);
    ExistingTarget target;
    target.name = row_reader.optional_text(0);
    target.lat = row_reader.optional_real(1);
    target.lon = row_reader.optional_real(2);
    target.cog = row_reader.optional_real(3);
    target.sog = row_reader.optional_real(4);
    target.heading = row_reader.optional_real(5);
    target.nav_status = row_reader.optional_text(6);
    target.ship_class = row_reader.text(7);
    target.is_own = row_reader.int64(8) != 0;
    target.source_device_id = row_reader.optional_text(9);
    target.position_at = row_reader.optional_text(10);
    if (auto read = row_reader.status(); !read) return std::move(read).take_error();
    return std::optional<ExistingTarget>{std::move(target)};
}

template <class Value>
std::optional<Value> either(const std::optional<Value>& reported, const std::optional<Value>& stored) {
    return reported ? reported : stored;
}

// A report flagged own marks its vessel, and a vessel once marked own stays
// marked under later reports, with one exception: a row that only the own
// ship's GPS fixes built is a former own identity (the own MMSI is now
// another one, or none; the current one is flagged by the setting), and a
// report of that MMSI not flagged own comes from a real vessel's AIS, which
// must show as the vessel it is. MMSI 0 is no vessel's identity: it is the
// own ship's stand-in while no own MMSI is known, whatever else may send
// it, and keeps its mark.
bool merged_own_mark(const TargetReport& report, const std::optional<ExistingTarget>& existing) {
    if (report.is_own) return true;
    if (!existing || !existing->is_own) return false;
    return report.mmsi == 0 || !built_only_from_own_gps(existing->ship_class);
}

// A row that loses its own mark with a report is a real vessel taking over
// the own ship's former identity: it keeps nothing of the position and
// motion the own ship's GPS wrote into it (own_gps_row.hpp) and is placed
// only by its own position reports. Merged with a report without a
// position, it has none, and is not shown on top of the own ship until its
// first one comes.
void forget_own_position(ExistingTarget& target) {
    target.lat.reset();
    target.lon.reset();
    target.cog.reset();
    target.sog.reset();
    target.heading.reset();
    target.position_at.reset();
}

Status write_target(SqliteDb& db, const TargetReport& report, std::optional<ExistingTarget> existing,
                    bool position_valid, const std::string& received_text) {
    const bool own = merged_own_mark(report, existing);
    if (existing && existing->is_own && !own) forget_own_position(*existing);
    const ExistingTarget none;
    const ExistingTarget& old = existing ? *existing : none;
    auto statement = db.prepare_cached(
        "INSERT INTO ais_targets (mmsi, name, lat, lon, cog, sog, heading, nav_status, ship_class, is_own, "
        "source_device_id, last_seen_at, position_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?12) "
        "ON CONFLICT(mmsi) DO UPDATE SET name = excluded.name, lat = excluded.lat, lon = excluded.lon, "
        "cog = excluded.cog, sog = excluded.sog, heading = excluded.heading, "
        "nav_status = excluded.nav_status, ship_class = excluded.ship_class, is_own = excluded.is_own, "
        "source_device_id = excluded.source_device_id, last_seen_at = excluded.last_seen_at, "
        "position_at = excluded.position_at, updated_at = excluded.updated_at");
    if (!statement) return std::move(statement).take_error();

    std::string ship_class = report.ship_class;
    if (ship_class == "unknown" && existing) ship_class = old.ship_class;

    const std::optional<std::string> position_at =
        position_valid ? std::optional<std::string>(received_text) : old.position_at;
    if (auto bound = bind_values(*statement, report.mmsi, either(report.name, old.name),
                                 position_valid ? report.lat : old.lat, position_valid ? report.lon : old.lon,
                                 either(report.cog, old.cog), either(report.sog, old.sog),
                                 either(report.heading, old.heading), either(report.nav_status, old.nav_status),
                                 ship_class, own,
                                 either(report.source_device_id, old.source_device_id), received_text, position_at);
        !bound) {
        return bound;
    }
    return statement->run();
}

Result<std::optional<std::string>> latest_sample_time(SqliteDb& db, std::uint32_t mmsi) {
    auto statement =
        db.prepare_cached("SELECT sampled_at FROM ais_track_samples WHERE mmsi = ?1 ORDER BY sampled_at DESC LIMIT 1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, mmsi); !bound) return std::move(bound).take_error();
    return first_row_text(*statement);
}

Result<bool> has_sample_at(SqliteDb& db, std::uint32_t mmsi, const std::string& sampled_at) {
    auto statement = db.prepare_cached("SELECT 1 FROM ais_track_samples WHERE mmsi = ?1 AND sampled_at = ?2 LIMIT 1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, mmsi, sampled_at); !bound) return std::move(bound).take_error();
    return statement->step();
}

Status insert_sample(SqliteDb& db, const TargetReport& report, const std::string& sampled_at) {
    auto statement = db.prepare_cached(
        "INSERT INTO ais_track_samples (mmsi, sampled_at, lat, lon, cog, sog) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!statement) return std::move(statement).take_error();
    // The report's own course and speed, not the merged ones of the row: a
    // sample shows what was observed at its time.
    if (auto bound = bind_values(*statement, report.mmsi, sampled_at, *report.lat, *report.lon, report.cog,
                                 report.sog);
        !bound) {
        return bound;
    }
    return statement->run();
}

// The sampling step for a report with a valid position: true when a sample
// was stored.
Result<bool> add_track_sample(SqliteDb& db, const TargetReport& report, const std::string& received_text) {
    auto latest = latest_sample_time(db, report.mmsi);
    if (!latest) return std::move(latest).take_error();
    auto duplicate = has_sample_at(db, report.mmsi, received_text);
    if (!duplicate) return std::move(duplicate).take_error();
    if (*duplicate) return false;

    if (*latest) {
        auto latest_time = parse_time_text(**latest);
        if (!latest_time) return std::move(latest_time).take_error();
        // Whole seconds cut toward zero, so -0.5 s counts as 0 (no sample)
        // while a report 1 s or more older than the latest sample (a link
        // catching up, a clock put right) still gets its point. Times more
        // than 292 years apart (a damaged file) overflow the nanosecond
        // difference; they are a sample either way.
        std::int64_t difference_ns = 0;
        if (!__builtin_sub_overflow(report.last_seen_at.time_since_epoch().count(),
                                    latest_time->time_since_epoch().count(), &difference_ns)) {
            const std::int64_t whole_seconds = difference_ns / 1'000'000'000;  // cut toward zero
            if (whole_seconds < 60 && whole_seconds > -1) return false;
        }
    }
    if (auto inserted = insert_sample(db, report, received_text); !inserted) return std::move(inserted).take_error();
    return true;
}

// An own-ship GPS report built before the setting changed: its MMSI is not
// the set own MMSI, or it was the setting's and the setting is now cleared.
// Without a setting the other own-ship reports stand (their MMSI came from
// a VDO sentence, or is 0).
bool stale_own_gps_report(const TargetReport& report, std::optional<std::uint32_t> own_mmsi) {
    if (!report.from_own_gps) return false;
    if (own_mmsi) return *own_mmsi != report.mmsi;
    return report.mmsi_from_setting;
}

}  // namespace

bool has_valid_position(const TargetReport& report) {
    return report.lat && report.lon && std::isfinite(*report.lat) && std::isfinite(*report.lon) &&
           std::fabs(*report.lat) <= 90 && std::fabs(*report.lon) <= 180;
}

Result<bool> upsert_target_in_transaction(SqliteDb& db, TargetReport report) {
    // The setting is read inside the transaction: under the store lock nobody
    // else can change it in between, and one read transaction per report
    // instead of two halves the file-lock calls of the hot path. Nothing is
    // written before it is read.
    auto own_mmsi = read_own_mmsi(db);
    if (!own_mmsi) return std::move(own_mmsi).take_error();
    // A GPS fix carries the own MMSI its link knew when it was built. If the
    // setting changed since, writing it would put the own ship's position,
    // and the own mark, on a vessel that is no longer the own one. It is
    // dropped: the link's next report carries the setting again.
    if (stale_own_gps_report(report, *own_mmsi)) return false;
    if (*own_mmsi && **own_mmsi == report.mmsi) report.is_own = true;

    auto existing = read_existing_target(db, report.mmsi);
    if (!existing) return std::move(existing).take_error();

    const bool position_valid = has_valid_position(report);
    const std::string received_text = format_store_time(report.last_seen_at);
    if (auto written = write_target(db, report, std::move(*existing), position_valid, received_text); !written) {
        return std::move(written).take_error();
    }
    if (!position_valid) return false;
    return add_track_sample(db, report, received_text);
}

Result<bool> upsert_target(const AisStore& store, TargetReport report) {
    auto guard = lock_ais_store(store);
    if (!guard) return std::move(guard).take_error();
    return in_one_transaction(guard->db(), [&report](SqliteDb& db) {
        return upsert_target_in_transaction(db, std::move(report));
    });
}

}  // namespace sondrel
