// Opening the AIS database, its lock and the own-MMSI setting.
#include "store/ais_store.hpp"

#include "sqlite/sqlite_statement.hpp"

#include <limits>
#include <utility>

namespace sondrel {

const std::string_view ais_schema_script = R"sql(
CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS ais_targets (
    mmsi INTEGER PRIMARY KEY,
    name TEXT,
    lat REAL,
    lon REAL,
    cog REAL,
    sog REAL,
    heading REAL,
    nav_status TEXT,
    ship_class TEXT NOT NULL,
    is_own INTEGER NOT NULL DEFAULT 0,
    source_device_id TEXT,
    last_seen_at TEXT NOT NULL,
    position_at TEXT,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS ais_track_samples (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mmsi INTEGER NOT NULL,
    sampled_at TEXT NOT NULL,
    lat REAL NOT NULL,
    lon REAL NOT NULL,
    cog REAL,
    sog REAL
);
CREATE INDEX IF NOT EXISTS idx_ais_track_mmsi_time ON ais_track_samples(mmsi, sampled_at);
CREATE INDEX IF NOT EXISTS idx_ais_track_time ON ais_track_samples(sampled_at);
-- The live picture asks every 2 s for the vessels with the newest position
-- times; without an index that is a scan of every vessel ever seen. The
-- index holds only the hour of the position time, so a vessel's entry moves
-- once an hour rather than with every report, which would double the pages
-- each report writes. An extra index leaves the file readable by any build.
CREATE INDEX IF NOT EXISTS idx_ais_targets_position_hour
    ON ais_targets(substr(COALESCE(position_at, last_seen_at), 1, 13));
-- The own vessel is looked for with every live picture too: its MMSI is the
-- row id, but a row marked own by an own-vessel sentence is found only
-- through is_own. This index holds the own rows alone (one or two), so it
-- costs the reports of other vessels nothing.
CREATE INDEX IF NOT EXISTS idx_ais_targets_own ON ais_targets(is_own) WHERE is_own = 1;
)sql";

AisStore make_ais_store(std::string path, SqliteDb db) {
    return AisStore(std::move(path), std::move(db), ais_lock_poisoned_text);
}

Result<AisStore> open_ais_store(const std::string& path) {
    auto db = open_store_database(path, ais_schema_script);
    if (!db) return std::move(db).take_error();
    // The AIS history is high-rate, replaceable sensor data, written one
    // small transaction per report. Under WAL, synchronous NORMAL keeps the
    // file consistent through a crash or power cut (no corruption, every
    // committed report of a process crash survives); a power cut can only
    // lose the last moments of history, which the next reports replace. It
    // saves an fsync per report. Only under WAL: in a rollback journal
    // NORMAL would not be safe, so the default stays there.
    if (auto wal = is_wal_mode(*db); wal && *wal) (void)db->execute("PRAGMA synchronous = NORMAL");
    // The live picture reads the newest vessels, which lie scattered over the
    // whole target table; a page cache that holds the table of a busy
    // receiver (tens of thousands of vessels) keeps that poll off the disk.
    // Pages are only taken as the database uses them.
    (void)db->execute("PRAGMA cache_size = -32768");
    // Under WAL with NORMAL sync the only fsyncs are those of checkpoints.
    // Every report rewrites the same few pages, so a checkpoint every
    // 10,000 WAL pages (about 40 MB) instead of every 1,000 writes hardly
    // more pages but syncs a tenth as often; on a slow disk those syncs were
    // half the time of every report.
    (void)db->execute("PRAGMA wal_autocheckpoint = 10000");
    return make_ais_store(path, std::move(db).value());
}

Result<LockedDatabase::Guard> lock_ais_store(const AisStore& store) { return store.lock(); }

namespace {

std::optional<std::uint32_t> parse_mmsi_text(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<OwnMmsiSetting> read_own_mmsi_setting(SqliteDb& db) {
    auto statement = db.prepare_cached("SELECT value FROM app_settings WHERE key = 'own_mmsi'");
    if (!statement) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    OwnMmsiSetting setting;
    if (!*row) return setting;
    auto value = statement->column_text(0);
    if (!value) {
        setting.unreadable = value.error();  // not a text at all
        return setting;
    }
    setting.mmsi = parse_mmsi_text(*value);
    if (!setting.mmsi) setting.unreadable = "own MMSI setting is not a number: " + *value;
    return setting;
}

Result<std::optional<std::uint32_t>> read_own_mmsi(SqliteDb& db) {
    auto setting = read_own_mmsi_setting(db);
    if (!setting) return std::move(setting).take_error();
    if (setting->unreadable) return Error{*setting->unreadable};
    return setting->mmsi;
}

}  // namespace sondrel
