// The JSON form in which the page receives a fishing spot.
#pragma once

#include <nlohmann/json.hpp>

#include "store/spot_store.hpp"

namespace sondrel {

// id, name, lat, lon, note, species, depthM, rating, source, createdAt,
// updatedAt, in that order; absent values as null.
nlohmann::ordered_json spot_to_json(const FishingSpot& spot);

}  // namespace sondrel
