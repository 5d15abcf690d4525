// The index of the embedded page, generated at build time by pack_assets:
// one record per file of the interface folder, sorted by key, pointing into
// the one blob of Brotli streams that embedded_assets.S carries.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sondrel {

struct EmbeddedAssetRecord {
    std::string_view key;
    std::uint64_t offset;  // into the blob
    std::uint64_t length;  // of the compressed stream
};

std::span<const EmbeddedAssetRecord> embedded_asset_records();

}  // namespace sondrel

// The blob, placed in read-only data by the assembler.
extern "C" const std::uint8_t sondrel_embedded_assets_begin[];
extern "C" const std::uint8_t sondrel_embedded_assets_end[];
