/*
 * Tests classify_sentence, which sorts a sentence by its start character and five-letter address
 * into AIS (with VDO marked as own), GPS or other, and turns GPS sentences into a GpsFix.
 * Checksums play no part here: most cases end in "*00" and are still read. The parameterised
 * suites cover the RMC, GGA, GLL, VTG, HDT and THS rules, coordinate ranges and the field readers.
 * Fix sentences that are void, have a bad mode or are out of range yield an empty fix rather than
 * partial values.
 */
#include "nmea/sentence_class.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sondrel {
namespace {

// Collapses the variant to a label, so each case can state its expected kind as a string.
std::string kind_of(const SentenceClass& c) {
    if (const auto* ais = std::get_if<AisSentence>(&c)) return ais->own ? "ais-own" : "ais";
    if (std::holds_alternative<GpsSentence>(c)) return "gps";
    return "other";
}

struct KindCase {
    const char* sentence;
    const char* kind;
};

class ClassifiesByAddress : public ::testing::TestWithParam<KindCase> {};

// Classification depends only on the address field, not on whether the data is valid. A void RMC
// ("V") is still "gps", while a '!'-started RMC, lower-case letters, a four- or six-letter address
// or a non-letter is "other". AIS accepts either start character, and a VDO counts as own whatever
// its talker.
TEST_P(ClassifiesByAddress, Field) { EXPECT_EQ(kind_of(classify_sentence(GetParam().sentence)), GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(
    SentenceClass, ClassifiesByAddress,
    ::testing::Values(KindCase{"!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29", "ais"},
                      KindCase{"$AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*09", "ais"},
                      KindCase{"!AIVDO,1,1,,A,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*2A", "ais-own"},
                      KindCase{"$ABVDO,1,1,,A,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*2A", "ais-own"},
                      KindCase{"!GPRMC,213950.00,A,5250.53669,N,00542.34920,E,0.020,,070420,,,A*7D", "other"},
                      KindCase{"$GPRMC,213950.00,V,,,,,,,070420,,,N*00", "gps"},
                      KindCase{"$IIHDT,123.4,T*00", "gps"},
                      KindCase{"$gprmc,213950.00,A,5250.53669,N,00542.34920,E*00", "other"},
                      KindCase{"$GPRM,213950.00,A*00", "other"},
                      KindCase{"$GPRMCX,213950.00,A*00", "other"},
                      KindCase{"$G-RMC,213950.00,A*00", "other"},
                      KindCase{"$AIvdm,1,1,,B,1,0*00", "other"},
                      KindCase{"$GPGSA,A,3,11,32*00", "other"},
                      KindCase{"$", "other"},
                      KindCase{"", "other"}));

// Returns an empty fix when the sentence is not GPS, so the failure is reported here and the
// comparisons that follow still run.
GpsFix fix_of(const char* sentence) {
    const SentenceClass c = classify_sentence(sentence);
    const auto* gps = std::get_if<GpsSentence>(&c);
    EXPECT_NE(gps, nullptr) << sentence;
    return gps != nullptr ? gps->fix : GpsFix{};
}

// Empty optionals mean the field must be absent from the fix.
struct FixCase {
    const char* sentence;
    std::optional<GpsPosition> position;
    std::optional<double> sog;
    std::optional<double> cog;
    std::optional<double> heading;
};

// Makes gtest name a failing parameter by its sentence rather than by raw bytes.
void PrintTo(const FixCase& c, std::ostream* out) { *out << c.sentence; }

class ReadsGpsSentences : public ::testing::TestWithParam<FixCase> {};

TEST_P(ReadsGpsSentences, IntoAFix) {
    const FixCase& expected = GetParam();
    const GpsFix fix = fix_of(expected.sentence);
    ASSERT_EQ(fix.position.has_value(), expected.position.has_value());
    if (expected.position) {
        EXPECT_NEAR(fix.position->lat, expected.position->lat, 1e-9);
        EXPECT_NEAR(fix.position->lon, expected.position->lon, 1e-9);
    }
    ASSERT_EQ(fix.sog.has_value(), expected.sog.has_value());
    if (expected.sog) {
        EXPECT_NEAR(*fix.sog, *expected.sog, 1e-9);
    }
    // Course and heading are compared exactly, so expected values must be the same doubles the
    // parser yields, such as 0.0 for 360.
    EXPECT_EQ(fix.cog, expected.cog);
    EXPECT_EQ(fix.heading, expected.heading);
}

// Degrees plus minutes over 60: "3806.62964,N" gives 38 + 6.62964/60, and "W" makes the longitude
// negative.
const GpsPosition kNovato{38.0 + 6.62964 / 60, -(122.0 + 37.61382 / 60)};
const GpsPosition kZwolle{52.0 + 50.53669 / 60, 5.0 + 42.34920 / 60};
constexpr auto none = std::nullopt;

// RMC status "V", an empty latitude or mode "N" drop every value, not just the position. A course
// of 360 becomes 0.0. Spaces around "A" are tolerated. The 12-field form without a mode is read,
// and so is the longer form with an extra trailing field.
INSTANTIATE_TEST_SUITE_P(
    Rmc, ReadsGpsSentences,
    ::testing::Values(
        FixCase{"$GPRMC,213950.00,V,5250.53669,N,00542.34920,E,0.020,,070420,,,A*00", none, none, none, none},
        FixCase{"$GPRMC,213950.00,A,5250.53669,N,00542.34920,E,12.3,360,070420,,,A*00", kZwolle, 12.3, 0.0,
                none},
        FixCase{"$GPRMC,213950.00, A ,5250.53669,N,00542.34920,E,12.3,45.5,070420,,,A*00", kZwolle, 12.3,
                45.5, none},
        FixCase{"$GPRMC,213950.00,A,,N,00542.34920,E,12.3,45.5,070420,,,A*00", none, none, none, none},
        // An older receiver: 12 fields, no mode.
        FixCase{"$GPRMC,213950.00,A,5250.53669,N,00542.34920,E,0.5,10.0,070420,,*00", kZwolle, 0.5, 10.0, none},
        FixCase{"$GPRMC,213950.00,A,5250.53669,N,00542.34920,E,0.5,10.0,070420,,,N*00", none, none, none, none},
        FixCase{"$GNRMC,223745.00,A,3806.62964,N,12237.61382,W,0.040,,110720,,,D,V*0E", kNovato, 0.04, none,
                none}));

// A GGA position needs a quality field that reads as a whole number from 1 up. A quality of 0,
// empty, 256 or missing gives nothing, while "+6" counts as 6. GGA never supplies speed or course.
INSTANTIATE_TEST_SUITE_P(
    Gga, ReadsGpsSentences,
    ::testing::Values(
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,0,09,1.03,-6.0,M,45.8,M,,*00", none, none, none, none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,,09,1.03,-6.0,M,45.8,M,,*00", none, none, none, none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,256,09*00", none, none, none, none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,1,09,1.03,-6.0,M,45.8,M,,*00", kZwolle, none, none,
                none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,2*00", kZwolle, none, none, none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E,+6*00", kZwolle, none, none, none},
        FixCase{"$GPGGA,213950.00,5250.53669,N,00542.34920,E*00", none, none, none, none}));

// A latitude of exactly 90° and a longitude of exactly 180° are accepted, while 9000.001 and
// 18000.1 overshoot. Minutes of 60 or more, lower-case or two-letter hemispheres, negative degrees
// and the exact point 0,0 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, ReadsGpsSentences,
    ::testing::Values(
        FixCase{"$GPGGA,0,9000.000,N,00000.000,E,1*00", GpsPosition{90, 0}, none, none, none},
        FixCase{"$GPGGA,0,9000.001,N,00000.000,E,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,4960.0,N,00100.000,E,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,4930.0,n,00100.000,E,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,4930.0,NE,00100.000,E,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,4930.0,S,18000.0,W,1*00", GpsPosition{-49.5, -180}, none, none, none},
        FixCase{"$GPGGA,0,4930.0,S,18000.1,W,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,0000.000,N,00000.000,E,1*00", none, none, none, none},
        FixCase{"$GPGGA,0,-4930.0,N,00100.000,E,1*00", none, none, none, none},
        // High-precision fields from a survey receiver keep their digits.
        FixCase{"$GPGGA,132820.60,4134.49821229,N,09345.03351845,W,2,09,1.0,278.020,M,-31.442,M,7.6,0133*7E",
                GpsPosition{41.0 + 34.49821229 / 60, -(93.0 + 45.03351845 / 60)}, none, none, none}));

// A GLL needs status "A" and a mode other than "N". A VTG with an empty knots field falls back to
// km/h: 18.52 / 1.852 = 10 knots. 300 km/h exceeds parse_speed's limit, so speed is dropped while
// course is kept. The four-field VTG without unit letters is read. A heading of 360 becomes 0, and
// THS refuses only mode "V".
INSTANTIATE_TEST_SUITE_P(
    GllVtgHeading, ReadsGpsSentences,
    ::testing::Values(
        FixCase{"$GPGLL,5250.53669,N,00542.34920,E,213950.00,A,A*67", kZwolle, none, none, none},
        FixCase{"$GPGLL,5250.53669,N,00542.34920,E,213950.00,A*00", kZwolle, none, none, none},
        FixCase{"$GPGLL,5250.53669,N,00542.34920,E,213950.00,V,A*00", none, none, none, none},
        FixCase{"$GPGLL,5250.53669,N,00542.34920,E,213950.00,A,N*00", none, none, none, none},
        FixCase{"$GPGLL,5250.53669,N,00542.34920,E,213950.00*00", none, none, none, none},
        FixCase{"$GPVTG,054.7,T,034.4,M,,N,18.52,K,A*00", none, 10.0, 54.7, none},
        FixCase{"$GPVTG,054.7,T,034.4,M,,N,300,K,A*00", none, none, 54.7, none},
        FixCase{"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*00", none, 5.5, 54.7, none},
        FixCase{"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,N*00", none, none, none, none},
        FixCase{"$GPVTG,054.7,034.4,005.5,010.2*00", none, 5.5, 54.7, none},
        FixCase{"$GNVTG,,T,,M,0.040,N,0.075,K,D*3E", none, 0.04, none, none},
        FixCase{"$HEHDT,274.07,T*00", none, none, none, 274.07},
        FixCase{"$HEHDT,360.0,T*00", none, none, none, 0.0},
        FixCase{"$HEHDT,,T*00", none, none, none, none},
        FixCase{"$HETHS,123.5,A*00", none, none, none, 123.5},
        FixCase{"$HETHS,123.5*00", none, none, none, 123.5},
        FixCase{"$HETHS,123.5,V*00", none, none, none, none}));

// parse_speed accepts 0 to 250, one leading plus sign, surrounding spaces and exponents, and
// refuses NaN, infinity, trailing words and decimal commas. parse_angle allows 0 to 360 and maps
// 360 to 0. parse_small_whole_number keeps leading zeros but refuses a bare sign or a minus.
TEST(GpsFieldReaders, SpeedsAndAngles) {
    EXPECT_EQ(parse_speed("250"), 250.0);
    EXPECT_EQ(parse_speed("250.1"), std::nullopt);
    EXPECT_EQ(parse_speed("-1"), std::nullopt);
    EXPECT_EQ(parse_speed(" +5.5 "), 5.5);
    EXPECT_EQ(parse_speed("1e1"), 10.0);
    EXPECT_EQ(parse_speed("++5"), std::nullopt);
    EXPECT_EQ(parse_speed("5 knots"), std::nullopt);
    EXPECT_EQ(parse_speed("nan"), std::nullopt);
    EXPECT_EQ(parse_speed("inf"), std::nullopt);
    EXPECT_EQ(parse_speed(""), std::nullopt);
    EXPECT_EQ(parse_speed("5,5"), std::nullopt);
    EXPECT_EQ(parse_angle("360"), 0.0);
    EXPECT_EQ(parse_angle("359.9"), 359.9);
    EXPECT_EQ(parse_angle("360.1"), std::nullopt);
    EXPECT_EQ(parse_angle("-0.1"), std::nullopt);
    EXPECT_EQ(parse_small_whole_number("007"), 7u);
    EXPECT_EQ(parse_small_whole_number("+"), std::nullopt);
    EXPECT_EQ(parse_small_whole_number("-1"), std::nullopt);
}

}  // namespace
}  // namespace sondrel
