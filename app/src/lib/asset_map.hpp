// The page's files as the program carries them: each file one Brotli stream
// in the executable's read-only data, found by its path ("/index.html").
//
// Nothing is unpacked at start-up and nothing is cached: a lookup
// decompresses the entry into a buffer of the caller's own, so that requests
// served concurrently share nothing but the read-only streams. A stream that
// does not decode counts as missing, so serving falls back as for any other
// missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sondrel {

// One file: its key (path with a leading "/") and its compressed bytes. Both
// views point into storage that outlives the map (the executable's data, or
// a test's buffers).
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> brotli_stream;
};

// A read-only map from key to compressed stream.
class AssetMap {
public:
    AssetMap() = default;
    // Entries may come in any order; of two entries with one key the first
    // given is kept.
    explicit AssetMap(std::vector<AssetEntry> entries);

    // The entry whose key equals `key` byte for byte, or null.
    const AssetEntry* find(std::string_view key) const;

    std::size_t size() const { return entries_.size(); }
    // Entries sorted by key.
    std::span<const AssetEntry> entries() const { return entries_; }

private:
    std::vector<AssetEntry> entries_;  // sorted by key, keys unique
};

// The decompressed bytes of the entry with exactly this key, in a new buffer;
// nothing when no key matches or the stream does not decode.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetMap& assets, std::string_view key);

// Decompresses one whole Brotli stream; nothing on a decoding error, a
// truncated stream or bytes left after its end.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stream);

// The map of the page built into this program.
const AssetMap& embedded_assets();

// lookup_asset on embedded_assets().
std::optional<std::vector<std::uint8_t>> lookup_embedded_asset(std::string_view key);

}  // namespace sondrel
