// Everything that reads the AIS database, plus the writer of the own-MMSI
// setting and the purge of old track samples. Times that callers hand in are
// RFC 3339 texts; they are normalized to store time texts before the lock is
// taken, so a malformed time fails with "invalid time {text}: {reason}"
// without touching the database, and stored times are compared as text.
#pragma once

#include "core/result.hpp"
#include "store/ais_store.hpp"
#include "time/utc_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel {

// One vessel with a position.
struct AisTarget {
    std::uint32_t mmsi = 0;
    std::optional<std::string> name;
    bool is_own = false;
    std::string ship_class;
    double lat = 0;
    double lon = 0;
    std::optional<double> cog;
    std::optional<double> sog;
    std::optional<double> heading;
    std::optional<std::string> nav_status;
    std::string position_at;  // position_at, or last_seen_at when that is NULL

    bool operator==(const AisTarget&) const = default;
};

struct TrackSample {
    std::string sampled_at;  // as stored
    double lat = 0;
    double lon = 0;
    std::optional<double> cog;
    std::optional<double> sog;

    bool operator==(const TrackSample&) const = default;
};

struct VesselTrack {
    std::uint32_t mmsi = 0;
    std::optional<std::string> name;  // none without a target row
    bool is_own = false;              // false without a target row
    std::vector<TrackSample> samples;  // oldest first
};

struct TrackSummary {
    std::uint32_t mmsi = 0;
    std::optional<std::string> name;
    bool is_own = false;
    std::string ship_class;  // "unknown" without a target row
    std::uint32_t sample_count = 0;
    std::string first_at;
    std::string last_at;
    // The target row's current values, not the window's last sample.
    std::optional<double> lat, lon, cog, sog;
};

struct StoreStats {
    std::string db_path;
    std::optional<std::uint32_t> own_mmsi;
    std::uint32_t vessel_count = 0;  // capped at 4294967295
    std::uint32_t sample_count = 0;  // capped at 4294967295
    std::optional<std::string> oldest_sample_at;
    std::optional<std::string> newest_sample_at;
};

// At most this many samples of one vessel come back from load_track_samples.
inline constexpr std::size_t max_track_samples = 1500;

// Vessels with a position whose position time is at or after the cutoff,
// newest first, at most `limit`.
Result<std::vector<AisTarget>> live_targets(const AisStore& store, std::string_view cutoff, std::uint64_t limit);

// The own vessel: the row of the own-MMSI setting when it has a position,
// else the row marked own with the newest position time; none without one.
Result<std::optional<AisTarget>> latest_own_position(const AisStore& store);

Result<StoreStats> store_stats(const AisStore& store);

// The tracks of the listed vessels in the window [from, to], each thinned to
// at most 1,500 samples; own vessels first, then by MMSI. An empty list
// answers an empty list without looking at the times.
Result<std::vector<VesselTrack>> load_track_samples(const AisStore& store, const std::vector<std::uint32_t>& mmsis,
                                                    std::string_view from, std::string_view to);

// One summary per vessel with samples in [from, to]: own first, then the
// most recent last sample first.
Result<std::vector<TrackSummary>> track_summary(const AisStore& store, std::string_view from, std::string_view to);

// Sets (or with none clears) the own-MMSI setting and moves the own mark of
// the target rows: the new vessel's row is marked, and the former own
// MMSI's row, when AIS reports reached it, is unmarked; a former row that
// only the own ship's GPS fixes built keeps its mark (own_gps_row.hpp), and
// so do rows marked own for another reason. A former setting that cannot be
// read (an outside change of the file) is replaced or cleared as well.
// One transaction: an error at any step leaves the setting and every row
// as they were, and is returned.
Status store_own_mmsi(const AisStore& store, std::optional<std::uint32_t> mmsi);

// The same inside a transaction that the caller holds open with the store
// lock, for a write that changes the own MMSI along with other rows. On
// failure the caller must roll back: the change may be half written.
Status store_own_mmsi_in_transaction(SqliteDb& db, std::optional<std::uint32_t> mmsi);

// Deletes the track samples older than the cutoff; samples at the cutoff
// itself stay. Target rows are never purged.
Status purge_track_samples(const AisStore& store, UtcTime cutoff);

// Thins a track to `keep` samples spread evenly over it, first and last
// included; shorter tracks stay whole.
void thin_track(std::vector<TrackSample>& samples, std::size_t keep);

}  // namespace sondrel
