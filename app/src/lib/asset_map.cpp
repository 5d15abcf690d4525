// Lookup and decompression of the page's files (see asset_map.hpp).
#include "lib/asset_map.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace sondrel {
namespace {

// The compressed bytes are fed to the decoder in pieces of this size, as a
// reader over the stream would deliver them.
constexpr std::size_t kInputPiece = 4096;

bool key_less(const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

AssetMap::AssetMap(std::vector<AssetEntry> entries) : entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(), key_less);
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const AssetEntry& a, const AssetEntry& b) { return a.key == b.key; }),
                   entries_.end());
}

const AssetEntry* AssetMap::find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), AssetEntry{key, {}}, key_less);
    if (it == entries_.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> output;
    // Start at the compressed length and let the buffer grow as needed.
    output.resize(std::max<std::size_t>(stream.size(), 64));
    std::size_t written = 0;
    std::size_t consumed = 0;

    for (;;) {
        const std::size_t piece = std::min(kInputPiece, stream.size() - consumed);
        const std::uint8_t* next_in = stream.data() + consumed;
        std::size_t available_in = piece;
        BrotliDecoderResult result;
        for (;;) {
            std::uint8_t* next_out = output.data() + written;
            std::size_t available_out = output.size() - written;
            result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                   &available_out, &next_out, nullptr);
            written = output.size() - available_out;
            if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
            output.resize(output.size() * 2);
        }
        consumed += piece - available_in;

        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // An entry is exactly one stream: bytes after its end mean the
                // entry is not what was stored.
                if (consumed != stream.size()) return std::nullopt;
                output.resize(written);
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (consumed == stream.size()) return std::nullopt;  // truncated
                break;
            default:
                return std::nullopt;  // corrupt: the partial output is dropped
        }
    }
}

std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetMap& assets, std::string_view key) {
    const AssetEntry* entry = assets.find(key);
    if (entry == nullptr) return std::nullopt;
    return decompress_brotli(entry->brotli_stream);
}

std::optional<std::vector<std::uint8_t>> lookup_embedded_asset(std::string_view key) {
    return lookup_asset(embedded_assets(), key);
}

}  // namespace sondrel
