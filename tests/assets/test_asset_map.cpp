/*
 * Builds asset maps for tests from in-memory files. add compresses its content with Brotli at the
 * encoder's default quality, window and generic mode, then passes the stream to add_raw. add_raw
 * appends the key and the stream to two parallel deques in call order and keeps duplicate keys.
 * map pairs the deques by index into AssetEntry values for an AssetMap, and as_text turns bytes
 * back into a string for comparisons.
 */
#include "test_asset_map.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace sondrel::testing {

std::vector<std::uint8_t> brotli_compress(std::string_view bytes) {
    // Starts from the encoder's upper bound for this input. The call overwrites size with the real
    // compressed length, and the resize keeps only that many bytes.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    std::vector<std::uint8_t> stream(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               stream.data())) {
        throw std::runtime_error("brotli compression failed");
    }
    stream.resize(size);
    return stream;
}

TestAssetMap& TestAssetMap::add(std::string key, std::string_view content) {
    return add_raw(std::move(key), brotli_compress(content));
}

TestAssetMap& TestAssetMap::add_raw(std::string key, std::vector<std::uint8_t> stream) {
    keys_.push_back(std::move(key));
    streams_.push_back(std::move(stream));
    return *this;
}

AssetMap TestAssetMap::map() const {
    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < keys_.size(); ++i) entries.push_back({keys_[i], streams_[i]});
    return AssetMap(std::move(entries));
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace sondrel::testing
