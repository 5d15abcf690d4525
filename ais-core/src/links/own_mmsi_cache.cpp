#include "links/own_mmsi_cache.hpp"

#include "store/ais_store.hpp"

namespace sondrel::links {

void refresh_own_mmsi(LinksManager& manager) {
    LinksOptions& options = *manager.options;
    auto guard = lock_ais_store(options.store);
    if (!guard) return;
    auto own_mmsi = read_own_mmsi(guard->db());
    if (!own_mmsi) return;
    // Written while the lock is still held: see the header.
    options.own_mmsi = *own_mmsi ? std::uint64_t{**own_mmsi} : no_mmsi;
}

}  // namespace sondrel::links
