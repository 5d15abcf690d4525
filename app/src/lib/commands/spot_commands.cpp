/*
 * Each command forwards to one spot-book function and passes any store error on unchanged. The
 * result is converted with spot_to_json, or answered as a plain boolean for a delete.
 */
#include "lib/commands/spot_commands.hpp"

#include "lib/commands/spot_json.hpp"

namespace sondrel {

Result<nlohmann::ordered_json> spots_list(const SpotStore& store) {
    auto spots = list_spots(store);
    if (!spots) return std::move(spots).take_error();
    auto out = nlohmann::ordered_json::array();
    // Spots keep the order list_spots returns; an empty book answers [].
    for (const FishingSpot& spot : *spots) out.push_back(spot_to_json(spot));
    return out;
}

Result<nlohmann::ordered_json> spots_create(const SpotStore& store, const SpotInput& input) {
    auto spot = create_spot(store, input);
    if (!spot) return std::move(spot).take_error();
    // Create and update both answer the spot as the store returned it, so the page receives the
    // stored id and timestamps.
    return spot_to_json(*spot);
}

Result<nlohmann::ordered_json> spots_update(const SpotStore& store, std::int64_t id,
                                            const SpotInput& input) {
    auto spot = update_spot(store, id, input);
    if (!spot) return std::move(spot).take_error();
    return spot_to_json(*spot);
}

Result<nlohmann::ordered_json> spots_delete(const SpotStore& store, std::int64_t id) {
    auto deleted = delete_spot(store, id);
    if (!deleted) return std::move(deleted).take_error();
    return nlohmann::ordered_json(*deleted);
}

}  // namespace sondrel
