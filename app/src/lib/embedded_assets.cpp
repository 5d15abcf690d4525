// The asset map over the blob and index that the build generated from the
// page (see cmake/EmbeddedInterface.cmake and tools/pack_assets.cpp).
#include "lib/asset_map.hpp"
#include "lib/embedded_asset_index.hpp"

namespace sondrel {

const AssetMap& embedded_assets() {
    // Built on first use from constant data and never destroyed: requests
    // may still be served while the process ends.
    static const AssetMap* const assets = [] {
        const std::uint8_t* blob = sondrel_embedded_assets_begin;
        const auto records = embedded_asset_records();
        std::vector<AssetEntry> entries;
        entries.reserve(records.size());
        for (const auto& record : records) {
            entries.push_back({record.key, {blob + record.offset, static_cast<std::size_t>(record.length)}});
        }
        return new AssetMap(std::move(entries));
    }();
    return *assets;
}

}  // namespace sondrel
