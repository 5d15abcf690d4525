/*
 * Turns the AIS store's answer types into the ordered JSON objects the page reads. Each function
 * builds a new object key by key, and optional fields go through json::optional_json.
 * vessel_track_to_json reuses track_sample_to_json for each sample, so a track's samples have the
 * same form as a single sample.
 */
#include "lib/commands/ais_json.hpp"

#include "json/optional_json.hpp"

namespace sondrel {

using nlohmann::ordered_json;

ordered_json ais_target_to_json(const AisTarget& target) {
    // The live picture writes up to 2,000 of these every two seconds: the
    // keys are appended in place, without the look-up of operator[].
    ordered_json out(ordered_json::value_t::object);
    // get_ref gives the ordered map's underlying vector of key-value pairs, so emplace_back
    // appends without checking for an existing key; each key below must therefore be written only
    // once, or the object would hold it twice.
    auto& keys = out.get_ref<ordered_json::object_t&>();
    // Eleven is the number of keys appended below, so the vector allocates only once.
    keys.reserve(11);
    keys.emplace_back("mmsi", target.mmsi);
    keys.emplace_back("name", json::optional_json(target.name));
    keys.emplace_back("isOwn", target.is_own);
    keys.emplace_back("shipClass", target.ship_class);
    keys.emplace_back("lat", target.lat);
    keys.emplace_back("lon", target.lon);
    keys.emplace_back("cog", json::optional_json(target.cog));
    keys.emplace_back("sog", json::optional_json(target.sog));
    keys.emplace_back("heading", json::optional_json(target.heading));
    keys.emplace_back("navStatus", json::optional_json(target.nav_status));
    keys.emplace_back("positionAt", target.position_at);
    return out;
}

ordered_json track_sample_to_json(const TrackSample& sample) {
    ordered_json out;
    out["sampledAt"] = sample.sampled_at;
    out["lat"] = sample.lat;
    out["lon"] = sample.lon;
    out["cog"] = json::optional_json(sample.cog);
    out["sog"] = json::optional_json(sample.sog);
    return out;
}

ordered_json vessel_track_to_json(const VesselTrack& track) {
    ordered_json out;
    out["mmsi"] = track.mmsi;
    out["name"] = json::optional_json(track.name);
    out["isOwn"] = track.is_own;
    auto samples = ordered_json::array();
    // Samples keep the order of track.samples; a track with no samples gives an empty array, not
    // null.
    for (const TrackSample& sample : track.samples) samples.push_back(track_sample_to_json(sample));
    out["samples"] = std::move(samples);
    return out;
}

ordered_json track_summary_to_json(const TrackSummary& summary) {
    ordered_json out;
    out["mmsi"] = summary.mmsi;
    out["name"] = json::optional_json(summary.name);
    out["isOwn"] = summary.is_own;
    out["shipClass"] = summary.ship_class;
    out["sampleCount"] = summary.sample_count;
    out["firstAt"] = summary.first_at;
    out["lastAt"] = summary.last_at;
    out["lat"] = json::optional_json(summary.lat);
    out["lon"] = json::optional_json(summary.lon);
    out["cog"] = json::optional_json(summary.cog);
    out["sog"] = json::optional_json(summary.sog);
    return out;
}

ordered_json ingest_result_to_json(const IngestResult& result) {
    ordered_json out;
    out["lines"] = result.lines;
    out["decoded"] = result.decoded;
    out["samplesStored"] = result.samples_stored;
    out["ignored"] = result.ignored;
    return out;
}

}  // namespace sondrel
