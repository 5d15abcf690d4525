// The turn id of a question, and the SipHash it is made with.
#include "assistant/turn/turn_id.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "assistant/turn/siphash.hpp"

namespace sondrel {
namespace {

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, message 00 01 ..
// of the given length.
TEST(SipHash, ReferenceVectorsOf24) {
    const SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {1, 0x74f839c593dc67fdULL},
        {2, 0x0d6c8009d9a94f5aULL},
        {3, 0x85676696d7fb7e2dULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const Case& c : cases) {
        SipHasher24 hasher(key);
        for (std::size_t i = 0; i < c.length; ++i) hasher.write_byte(static_cast<std::uint8_t>(i));
        EXPECT_EQ(hasher.finish(), c.hash) << c.length;
    }
}

// CPython 3.11 hashes bytes with SipHash-1-3; PYTHONHASHSEED=0 makes its key
// zero: hash(b"abcdefgh") is 0x3f7b849c0b8e35ea there.
TEST(SipHash, OneThreeAgreesWithCPython) {
    SipHasher13 hasher(SipKey{0, 0});
    hasher.write("abcdefgh");
    EXPECT_EQ(hasher.finish(), 0x3f7b849c0b8e35eaULL);
    // Written in pieces, the same bytes hash the same.
    SipHasher13 pieces(SipKey{0, 0});
    pieces.write("abc");
    pieces.write_byte('d');
    pieces.write("efgh");
    EXPECT_EQ(pieces.finish(), 0x3f7b849c0b8e35eaULL);
}

TEST(TurnIdHash, HashesTagIdAndTime) {
    const SipKey key{1, 2};
    // Every input counts; the absent time differs from the time 0.
    const std::uint64_t base = turn_id_hash(1, "req", key, 5);
    EXPECT_EQ(turn_id_hash(1, "req", key, 5), base);
    EXPECT_NE(turn_id_hash(2, "req", key, 5), base);
    EXPECT_NE(turn_id_hash(1, "reQ", key, 5), base);
    EXPECT_NE(turn_id_hash(1, "req", key, 6), base);
    EXPECT_NE(turn_id_hash(1, "req", SipKey{2, 2}, 5), base);
    EXPECT_NE(turn_id_hash(1, "req", key, 0), turn_id_hash(1, "req", key, std::nullopt));

    // The bytes, as listed: tag, id, 0xFF, 1 and the time, little-endian.
    SipHasher13 by_hand(key);
    by_hand.write_byte(1);
    by_hand.write("req");
    by_hand.write_byte(0xFF);
    by_hand.write_u64_le(1);
    by_hand.write_u64_le(5);
    EXPECT_EQ(by_hand.finish(), base);
}

TEST(TurnId, ChosenInOrder) {
    const TurnIdHash fixed = [](std::uint8_t tag, std::string_view) -> std::uint64_t {
        return tag == 1 ? 0xFFFFFFFFFFFFFFFFULL : 0;
    };
    struct Case {
        std::optional<std::string> proposed;
        std::string request_id;
        std::string turn_id;
    };
    const Case cases[] = {
        {" turn_1 ", "r", "turn_1"},
        {"turn 1", "r", "ffffffff-ffff-4fff-8000-000000000000"},  // a blank inside: ignored
        {"", "r", "ffffffff-ffff-4fff-8000-000000000000"},
        {std::string(81, 'a'), "r", "ffffffff-ffff-4fff-8000-000000000000"},
        {std::nullopt, "0E9C5F3A-1B2C-4D5E-8F90-ABCDEF012345", "0e9c5f3a-1b2c-4d5e-8f90-abcdef012345"},
        {std::nullopt, "0e9c5f3a1b2c4d5e8f90abcdef012345", "ffffffff-ffff-4fff-8000-000000000000"},
        {std::nullopt, "0e9c5f3a-1b2c-4d5e-8f90-abcdef01234g", "ffffffff-ffff-4fff-8000-000000000000"},
        {std::nullopt, "0e9c5f3a+1b2c-4d5e-8f90-abcdef012345", "ffffffff-ffff-4fff-8000-000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(make_turn_id(c.proposed, c.request_id, fixed), c.turn_id) << c.request_id;
}

TEST(TurnId, MadeUpIdsHaveTheVersion4Shape) {
    EXPECT_EQ(version4_uuid_text(0, 0), "00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(version4_uuid_text(0x0123456789abcdefULL, 0xfedcba9876543210ULL), "01234567-89ab-4def-bedc-ba9876543210");
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string first = make_turn_id(std::nullopt, "req-1");
    const std::string second = make_turn_id(std::nullopt, "req-1");
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_TRUE(std::regex_match(second, shape)) << second;
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace sondrel
