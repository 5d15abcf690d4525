// Asset maps built by a test from in-memory files, compressed the way the
// build compresses the page, with room for streams spoilt on purpose.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lib/asset_map.hpp"

namespace sondrel::testing {

std::vector<std::uint8_t> brotli_compress(std::string_view bytes);

class TestAssetMap {
public:
    // Adds a file stored as a valid Brotli stream of `content`.
    TestAssetMap& add(std::string key, std::string_view content);
    // Adds a file whose stored stream is `stream` as given.
    TestAssetMap& add_raw(std::string key, std::vector<std::uint8_t> stream);
    // The map over the files added so far (valid while this object lives).
    AssetMap map() const;

private:
    // Deques keep the addresses of earlier elements stable as files are added.
    std::deque<std::string> keys_;
    std::deque<std::vector<std::uint8_t>> streams_;
};

std::string as_text(const std::vector<std::uint8_t>& bytes);

}  // namespace sondrel::testing
