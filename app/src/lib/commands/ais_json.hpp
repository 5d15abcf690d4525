// The JSON forms in which the page receives what the AIS store answers.
// Keys come in the order the page's tables and markers expect them; an
// absent value is null, and a non-finite number is written as null too.
#pragma once

#include <nlohmann/json.hpp>

#include "store/ais_ingest.hpp"
#include "store/ais_queries.hpp"

namespace sondrel {

// mmsi, name, isOwn, shipClass, lat, lon, cog, sog, heading, navStatus, positionAt.
nlohmann::ordered_json ais_target_to_json(const AisTarget& target);

// sampledAt, lat, lon, cog, sog.
nlohmann::ordered_json track_sample_to_json(const TrackSample& sample);

// mmsi, name, isOwn, samples.
nlohmann::ordered_json vessel_track_to_json(const VesselTrack& track);

// mmsi, name, isOwn, shipClass, sampleCount, firstAt, lastAt, lat, lon, cog, sog.
nlohmann::ordered_json track_summary_to_json(const TrackSummary& summary);

// lines, decoded, samplesStored, ignored.
nlohmann::ordered_json ingest_result_to_json(const IngestResult& result);

}  // namespace sondrel
