/*
 * Stores fishing spots in one SQLite table behind the shared StoreHandle lock. Input goes through
 * the spot_cleaning rules into a FishingSpot before any SQL runs. Creation cleans first, then
 * takes the lock and counts, inserts and reads back inside one transaction. Updates read the
 * stored row, merge the present fields into a local copy and write every editable column back.
 * Rows are read through read_spot_row, which turns damaged text into valid UTF-8 and odd values
 * into none instead of failing.
 */
#include "store/spot_store.hpp"

#include "store/spot_cleaning.hpp"
#include "sqlite/row_reading.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/statement_binding.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "text/unicode_text.hpp"
#include "time/store_time.hpp"

namespace sondrel {

// Both statements use IF NOT EXISTS, so running the script on every open leaves existing tables
// and rows untouched.
const char* const spot_store_schema = R"sql(
CREATE TABLE IF NOT EXISTS fishing_spots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    lat REAL NOT NULL,
    lon REAL NOT NULL,
    note TEXT,
    species TEXT NOT NULL DEFAULT '[]',
    depth_m REAL,
    rating INTEGER,
    source TEXT NOT NULL DEFAULT 'manual',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

namespace {

// The column order here fixes the indices 0 to 10 that read_spot_row reads by.
constexpr const char* kSpotColumns =
    "id, name, lat, lon, note, species, depth_m, rating, source, created_at, updated_at";

// Text from the database goes into JSON answers; a hand-edited or damaged
// file must not make the answer writer fail on bytes that are not UTF-8.
std::string lossy(std::string text) {
    // Valid text is moved through without a copy; only damaged text is rebuilt with U+FFFD
    // replacements.
    return is_valid_utf8(text) ? std::move(text) : utf8_lossy(text);
}

Result<FishingSpot> read_spot_row(const SqliteStatement& row) {
    FishingSpot spot;
    auto id = row.column_int64(0);
    if (!id) return std::move(id).take_error();
    spot.id = *id;
    auto name = row.column_text(1);
    if (!name) return std::move(name).take_error();
    spot.name = lossy(std::move(name).value());
    auto lat = row.column_double(2);
    if (!lat) return std::move(lat).take_error();
    spot.lat = *lat;
    auto lon = row.column_double(3);
    if (!lon) return std::move(lon).take_error();
    spot.lon = *lon;
    auto note = row.column_optional_text(4);
    if (!note) return std::move(note).take_error();
    // A NULL note stays as none; only a present text is made valid.
    if (*note) spot.note = lossy(std::move(**note));
    auto species = row.column_text(5);
    if (!species) return std::move(species).take_error();
    // Unreadable species JSON becomes an empty list instead of an error.
    spot.species = species_from_json_text(*species);
    auto depth = row.column_optional_double(6);
    if (!depth) return std::move(depth).take_error();
    spot.depth_m = *depth;
    auto rating = row.column_optional_int64(7);
    if (!rating) return std::move(rating).take_error();
    // A stored rating outside 0..255 is dropped to none rather than wrapped; values from 0 to 255
    // are kept even when outside 1..5.
    if (*rating && **rating >= 0 && **rating <= 255) spot.rating = static_cast<std::uint8_t>(**rating);
    auto source = row.column_text(8);
    if (!source) return std::move(source).take_error();
    spot.source = lossy(std::move(source).value());
    auto created = row.column_text(9);
    if (!created) return std::move(created).take_error();
    spot.created_at = lossy(std::move(created).value());
    auto updated = row.column_text(10);
    if (!updated) return std::move(updated).take_error();
    spot.updated_at = lossy(std::move(updated).value());
    return spot;
}

// The fields that creation and update treat alike, after name and
// coordinates: note and species are cleaned, depth and rating checked (in
// that order). Absent fields leave the spot as it is.
Status apply_spot_details(FishingSpot& spot, const SpotInput& input) {
    // A blank note clears the stored note, and an empty or all-blank species list clears the
    // species, because cleaning returns none or an empty list.
    if (input.note) spot.note = clean_spot_note(*input.note);
    if (input.species) spot.species = clean_spot_species(*input.species);
    if (input.depth_m) {
        auto depth = check_spot_depth(*input.depth_m);
        if (!depth) return std::move(depth).take_error();
        spot.depth_m = *depth;
    }
    if (input.rating) {
        auto rating = check_spot_rating(*input.rating);
        if (!rating) return std::move(rating).take_error();
        spot.rating = *rating;
    }
    return {};
}

// The checks of a creation, in the order name, coordinates, depth, rating.
// The result has no id or times yet.
Result<FishingSpot> clean_new_spot(const SpotInput& input) {
    FishingSpot spot;
    // A missing name is treated as blank, so it gets the name error before the coordinates are
    // looked at.
    auto name = clean_spot_name(input.name.value_or(""));
    if (!name) return std::move(name).take_error();
    spot.name = std::move(name).value();
    // Both coordinates are required on creation; one alone is refused here before range checking.
    if (!input.lat || !input.lon) return Error{"Thiếu tọa độ ngư trường (lat, lon)"};
    if (auto position = check_spot_coordinates(*input.lat, *input.lon); !position) {
        return std::move(position).take_error();
    }
    spot.lat = *input.lat;
    spot.lon = *input.lon;
    if (auto details = apply_spot_details(spot, input); !details) return std::move(details).take_error();
    // Source is set only on creation; merge_spot_change never touches it.
    spot.source = clean_spot_source(input.source);
    return spot;
}

// Applies the present fields of an update to a stored spot, in the order
// name, coordinates, depth, rating. Source and creation time never change.
Status merge_spot_change(FishingSpot& spot, const SpotInput& input) {
    if (input.name) {
        auto name = clean_spot_name(*input.name);
        if (!name) return std::move(name).take_error();
        spot.name = std::move(name).value();
    }
    if (input.lat || input.lon) {
        // One coordinate may change alone: the other is taken from the stored spot and the pair is
        // checked together, so lat 95 with the old lon is refused.
        const double lat = input.lat.value_or(spot.lat);
        const double lon = input.lon.value_or(spot.lon);
        // On any refusal the caller's spot may be partly changed, but update_spot works on a local
        // copy, so nothing is written.
        if (auto position = check_spot_coordinates(lat, lon); !position) return position;
        spot.lat = lat;
        spot.lon = lon;
    }
    return apply_spot_details(spot, input);
}

Result<std::int64_t> count_spots(SqliteDb& db) {
    auto statement = db.prepare("SELECT COUNT(*) FROM fishing_spots");
    if (!statement) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    // No row is read as a count of 0.
    if (!*row) return std::int64_t{0};
    return statement->column_int64(0);
}

}  // namespace

Result<SpotStore> SpotStore::open(const std::string& path, UtcClock clock) {
    auto db = open_store_database(path, spot_store_schema);
    if (!db) return std::move(db).take_error();
    // The text passed here is the error lock_spot_store returns when the lock is poisoned.
    return SpotStore(path, std::move(db).value(), "Fishing spot database lock poisoned", std::move(clock));
}

Result<LockedDatabase::Guard> lock_spot_store(const SpotStore& store) { return store.lock(); }

Result<std::optional<FishingSpot>> get_spot(SqliteDb& db, std::int64_t id) {
    auto statement = db.prepare(std::string("SELECT ") + kSpotColumns + " FROM fishing_spots WHERE id = ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, id); !bound) return std::move(bound).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    // No matching row gives an empty optional, not an error.
    if (!*row) return std::optional<FishingSpot>{};
    auto spot = read_spot_row(*statement);
    if (!spot) return std::move(spot).take_error();
    return std::optional<FishingSpot>{std::move(spot).value()};
}

Result<std::vector<FishingSpot>> list_spots(const SpotStore& store) {
    auto db = lock_spot_store(store);
    if (!db) return std::move(db).take_error();
    auto statement = db->db().prepare(std::string("SELECT ") + kSpotColumns +
                                      " FROM fishing_spots ORDER BY updated_at DESC, id DESC");
    if (!statement) return std::move(statement).take_error();
    return read_rows<FishingSpot>(*statement, read_spot_row);
}

Result<FishingSpot> create_spot(const SpotStore& store, const SpotInput& input) {
    auto clean = clean_new_spot(input);
    if (!clean) return std::move(clean).take_error();
    // Cleaning and the timestamp come before the lock, so a refused input never waits for the
    // connection.
    const std::string now = store_time_now(store.clock());

    auto db = lock_spot_store(store);
    if (!db) return std::move(db).take_error();
    // The read-back is part of the step: a spot stored while its creation
    // answers an error would be stored twice when the user saves it again.
    return in_one_transaction(db->db(), [&clean, &now](SqliteDb& connection) -> Result<FishingSpot> {
        // Counting inside the transaction while the lock is held keeps the limit check and the
        // insert together, so at 2000 spots every further creation is refused.
        auto count = count_spots(connection);
        if (!count) return std::move(count).take_error();
        if (*count >= spot_count_limit) {
            return Error{"Đã đủ " + std::to_string(spot_count_limit) +
                         " ngư trường, hãy xóa bớt trước khi lưu thêm"};
        }
        // ?9 appears twice, so created_at and updated_at of a new spot are the same text.
        auto insert = connection.prepare(
            "INSERT INTO fishing_spots (name, lat, lon, note, species, depth_m, rating, source, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");
        if (!insert) return std::move(insert).take_error();
        if (auto bound = bind_values(*insert, clean->name, clean->lat, clean->lon, clean->note,
                                     species_json_text(clean->species), clean->depth_m, clean->rating,
                                     clean->source, now);
            !bound) {
            return std::move(bound).take_error();
        }
        if (auto run = insert->run(); !run) return std::move(run).take_error();
        // last_insert_rowid is read on the same connection under the same lock, so it is the row
        // this insert made.
        auto stored = get_spot(connection, connection.last_insert_rowid());
        if (!stored) return std::move(stored).take_error();
        if (!*stored) return Error{"Không đọc lại được ngư trường vừa lưu"};
        return std::move(**stored);
    });
}

Result<FishingSpot> update_spot(const SpotStore& store, std::int64_t id, const SpotInput& input) {
    auto db = lock_spot_store(store);
    if (!db) return std::move(db).take_error();
    // The lock is taken before this read and kept through the write, so the merge starts from the
    // current row.
    auto stored = get_spot(db->db(), id);
    if (!stored) return std::move(stored).take_error();
    if (!*stored) return Error{"Không có ngư trường #" + std::to_string(id)};
    FishingSpot spot = std::move(**stored);
    if (auto merged = merge_spot_change(spot, input); !merged) return std::move(merged).take_error();
    // The new time is stamped only after the merge succeeds, in the copy that is both written and
    // returned.
    spot.updated_at = store_time_now(store.clock());

    // Every editable column is written from the merged copy, so absent fields are written back
    // with their stored values; source and created_at are not in the statement.
    auto update = db->db().prepare(
        "UPDATE fishing_spots SET name = ?2, lat = ?3, lon = ?4, note = ?5, species = ?6, "
        "depth_m = ?7, rating = ?8, updated_at = ?9 WHERE id = ?1");
    if (!update) return std::move(update).take_error();
    if (auto bound = bind_values(*update, spot.id, spot.name, spot.lat, spot.lon, spot.note,
                              species_json_text(spot.species), spot.depth_m, spot.rating,
                              spot.updated_at);
        !bound) {
        return std::move(bound).take_error();
    }
    if (auto run = update->run(); !run) return std::move(run).take_error();
    return spot;
}

Result<bool> delete_spot(const SpotStore& store, std::int64_t id) {
    auto db = lock_spot_store(store);
    if (!db) return std::move(db).take_error();
    auto statement = db->db().prepare("DELETE FROM fishing_spots WHERE id = ?1");
    if (!statement) return std::move(statement).take_error();
    if (auto bound = bind_values(*statement, id); !bound) return std::move(bound).take_error();
    if (auto run = statement->run(); !run) return std::move(run).take_error();
    // changes() reports the rows touched by this DELETE, since the lock keeps other statements off
    // the connection; an unknown id gives 0, hence false.
    return db->db().changes() > 0;
}

}  // namespace sondrel
