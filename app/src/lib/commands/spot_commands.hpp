// The bodies of the page's four fishing-spot commands, as plain functions
// over the book. The dispatcher reads the arguments (a SpotInput through
// read_spot_input, an id as a whole number in the signed 64-bit range) and
// answers with the JSON value or the error text returned here.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "store/spot_store.hpp"

namespace sondrel {

// Every spot as an array, most recently changed first.
Result<nlohmann::ordered_json> spots_list(const SpotStore& store);
// The new spot.
Result<nlohmann::ordered_json> spots_create(const SpotStore& store, const SpotInput& input);
// The changed spot.
Result<nlohmann::ordered_json> spots_update(const SpotStore& store, std::int64_t id,
                                            const SpotInput& input);
// true when the spot existed and was deleted, false otherwise.
Result<nlohmann::ordered_json> spots_delete(const SpotStore& store, std::int64_t id);

}  // namespace sondrel
