#include "nmea/nmea_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sondrel {
namespace {

const std::string report = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A";

TEST(ParseNmeaLine, FindsTheSentenceAfterWhiteSpaceAndTagBlocks) {
    struct Case {
        std::string line;
        std::optional<NmeaLine> expected;
    };
    const NmeaLine ok{report, ChecksumStatus::Ok};
    const Case cases[] = {
        {report, ok},
        {"  \t" + report + " \r\n", ok},
        {"\\s:rORBCOMM000,c:1241544035*4A\\" + report, ok},
        {"\\g:1-2-73874,n:157036,s:r003669945,c:1241544035*6F\\  " + report, ok},
        {"\\a\\\\b\\" + report, ok},                      // two TAG blocks in a row
        {" \\a\\ \\b\\ " + report + " ", ok},
        {"\xC2\xA0" + report + "\xE3\x80\x80", ok},      // pasted text: Unicode white space
        {"\\s:r1,c:1*5B" + report, std::nullopt},         // TAG block never closed
        {"\\only a tag block\\", std::nullopt},
        {"\\a\\GPRMC,1,2", std::nullopt},
        {"$ABCD", std::nullopt},                          // too short to be a sentence
        {"$ABCDE", NmeaLine{"$ABCDE", ChecksumStatus::Missing}},
        {"GPRMC,213950.00,A*7D", std::nullopt},          // no start character
        {"hello world", std::nullopt},
        {"", std::nullopt},
        {" \r\n", std::nullopt},
        {"\xEF\xBB\xBF" + report, std::nullopt},          // a byte order mark is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(parse_nmea_line(c.line), c.expected) << c.line;
}

TEST(ParseNmeaLine, SentenceViewPointsIntoTheLine) {
    const std::string line = "  " + report + "  ";
    const auto found = find_nmea_sentence(line);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sentence.data(), line.data() + 2);
    EXPECT_EQ(found->sentence.size(), report.size());
    EXPECT_EQ(found->checksum, ChecksumStatus::Ok);
}

TEST(NmeaChecksum, ChecksumFieldMustBeTwoMatchingHexDigits) {
    struct Case {
        std::string sentence;
        ChecksumStatus expected;
    };
    const Case cases[] = {
        {report, ChecksumStatus::Ok},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4a", ChecksumStatus::Ok},   // lower case
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4B", ChecksumStatus::Bad},  // wrong value
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0", ChecksumStatus::Missing},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*", ChecksumStatus::Bad},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4", ChecksumStatus::Bad},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4G", ChecksumStatus::Bad},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A0", ChecksumStatus::Bad},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0* 4A", ChecksumStatus::Bad},
        {"!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A \t", ChecksumStatus::Ok},
        {"$GPTXT,a*b*4A", ChecksumStatus::Ok},    // the first '*' is part of the sum
        {"$GPTXT,a*b*02", ChecksumStatus::Bad},   // ... not where the sum stops
        {"$GPTXT,a*41*2D", ChecksumStatus::Ok},   // the digits after the last '*' count
        {"$ABCDE*41", ChecksumStatus::Ok},
        {"!GPTXT,lower*00", ChecksumStatus::Ok},  // the start character is not summed
        {"$", ChecksumStatus::Missing},
        {"", ChecksumStatus::Missing},
    };
    for (const auto& c : cases) EXPECT_EQ(nmea_checksum(c.sentence), c.expected) << c.sentence;
}

}  // namespace
}  // namespace sondrel
