// The asset map: exact keys, whole-stream decompression through small input
// pieces and a growing output, spoilt streams counting as missing, and the
// page embedded by the build matching dist/ byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "lib/asset_map.hpp"
#include "test_asset_map.hpp"

namespace sondrel {
namespace {

using testing::as_text;
using testing::brotli_compress;
using testing::TestAssetMap;

TEST(AssetMap, LookupNeedsTheExactKey) {
    TestAssetMap files;
    files.add("/index.html", "<!doctype html>");
    const AssetMap assets = files.map();
    ASSERT_TRUE(lookup_asset(assets, "/index.html"));
    EXPECT_EQ(as_text(*lookup_asset(assets, "/index.html")), "<!doctype html>");
    for (const char* other : {"index.html", "/INDEX.html", "/index.html/", "/index.htm", "", "/"}) {
        EXPECT_FALSE(lookup_asset(assets, other)) << other;
    }
}

TEST(AssetMap, OfTwoEntriesWithOneKeyTheFirstIsKept) {
    TestAssetMap files;
    files.add("/a.txt", "first").add("/b.txt", "b").add("/a.txt", "second");
    const AssetMap assets = files.map();
    EXPECT_EQ(assets.size(), 2u);
    EXPECT_EQ(as_text(*lookup_asset(assets, "/a.txt")), "first");
}

TEST(AssetMap, DecompressesWholeFilesOfAnySize) {
    // Random bytes do not compress, so the stream spans many 4,096-byte
    // input pieces; zeros compress so well that the output, which starts at
    // the compressed length, has to grow many times.
    std::mt19937 random(7);
    std::string noise(300'000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xff);
    const std::string zeros(2'000'000, '\0');

    TestAssetMap files;
    files.add("/noise.bin", noise).add("/zeros.bin", zeros).add("/empty.txt", "");
    const AssetMap assets = files.map();
    ASSERT_GT(assets.find("/noise.bin")->brotli_stream.size(), 4096u * 3);
    ASSERT_LT(assets.find("/zeros.bin")->brotli_stream.size(), 4096u);

    EXPECT_EQ(as_text(lookup_asset(assets, "/noise.bin").value()), noise);
    EXPECT_EQ(as_text(lookup_asset(assets, "/zeros.bin").value()), zeros);
    EXPECT_EQ(lookup_asset(assets, "/empty.txt").value().size(), 0u);
}

// Brotli carries no checksum, so only spoilt streams that the decoder can
// tell from valid ones are covered.
TEST(AssetMap, AStreamThatDoesNotDecodeCountsAsMissing) {
    std::mt19937 random(11);
    std::string text;
    for (int i = 0; i < 20'000; ++i) text += std::to_string(random()) + " ";
    const auto valid = brotli_compress(text);
    ASSERT_GT(valid.size(), 8192u);

    auto truncated = valid;
    truncated.resize(valid.size() / 2);
    auto trailing = valid;
    trailing.push_back(0x00);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
    };
    const std::vector<Case> cases = {
        {"garbage", {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11}},
        {"empty stream", {}},
        {"truncated", truncated},
        {"bytes after the end", trailing},
    };
    for (const auto& c : cases) {
        TestAssetMap files;
        files.add_raw("/spoilt.js", c.stream);
        EXPECT_FALSE(lookup_asset(files.map(), "/spoilt.js")) << c.what;
    }
}

TEST(AssetMap, EachLookupGivesItsOwnBuffer) {
    TestAssetMap files;
    files.add("/a.css", "body{}");
    const AssetMap assets = files.map();
    auto first = lookup_asset(assets, "/a.css").value();
    first[0] = 'X';  // the caller owns its copy
    EXPECT_EQ(as_text(lookup_asset(assets, "/a.css").value()), "body{}");
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(EmbeddedAssets, HoldEveryFileOfThePageUnchanged) {
    namespace fs = std::filesystem;
    const fs::path dist = SONDREL_DIST_DIR;
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        ++files;
        const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
        const auto bytes = lookup_embedded_asset(key);
        ASSERT_TRUE(bytes) << key;
        EXPECT_EQ(as_text(*bytes), read_file(item.path())) << key;
    }
    EXPECT_GT(files, 0u);
    EXPECT_EQ(embedded_assets().size(), files);
    EXPECT_TRUE(lookup_embedded_asset("/index.html"));
}

}  // namespace
}  // namespace sondrel
