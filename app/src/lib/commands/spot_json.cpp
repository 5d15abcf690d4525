/*
 * Writes a FishingSpot as the page's JSON object, with every key written on each call.
 */
#include "lib/commands/spot_json.hpp"

namespace sondrel {

nlohmann::ordered_json spot_to_json(const FishingSpot& spot) {
    nlohmann::ordered_json out;
    out["id"] = spot.id;
    out["name"] = spot.name;
    out["lat"] = spot.lat;
    out["lon"] = spot.lon;
    // note, depthM and rating may be empty; the ternary puts null in place of a missing value
    // instead of dropping the key.
    out["note"] = spot.note ? nlohmann::ordered_json(*spot.note) : nlohmann::ordered_json(nullptr);
    out["species"] = spot.species;
    out["depthM"] = spot.depth_m ? nlohmann::ordered_json(*spot.depth_m) : nlohmann::ordered_json(nullptr);
    out["rating"] = spot.rating ? nlohmann::ordered_json(*spot.rating) : nlohmann::ordered_json(nullptr);
    out["source"] = spot.source;
    out["createdAt"] = spot.created_at;
    out["updatedAt"] = spot.updated_at;
    return out;
}

}  // namespace sondrel
