/*
 * Tests bit-level reading of six-bit AIS armour, navigational-status names, decode_ais_payload and
 * clean_ais_text. Payloads are built field by field with AisPayloadBuilder, wrapped into sentences
 * with checksums, and decoded against an AisDecoderState. That state carries the fragments of a
 * multi-sentence message from one call to the next, so fragment tests reuse one state per case,
 * while single sentences get a fresh state. Each outcome has a Kind: Report, NoReport,
 * FragmentPending or Refused. Only Report comes with a TargetReport.
 */
#include "nmea/ais_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ais_payload_builder.hpp"
#include "nmea/ais_bit_reader.hpp"
#include "nmea/ais_nav_status.hpp"

namespace sondrel {
namespace {

using ais_test::AisPayloadBuilder;
using ais_test::class_a_report;
using ais_test::ClassAFields;
using ais_test::with_checksum;
using Kind = AisOutcome::Kind;

// A fixed receive time lets whole expected reports compare last_seen_at exactly.
const UtcTime received = UtcTime{} + std::chrono::seconds(1'765'540'800);

// A fresh state on every call, so no unfinished fragments carry over between sentences.
AisOutcome decode_one(const std::string& sentence, bool own = false) {
    AisDecoderState state;
    return decode_ais_payload(state, sentence, own, received);
}

// Fields of 3, 28, 27, 30 and 1 bits straddle the six-bit characters. A signed read sign-extends:
// the 28-bit field reads as -1 signed but as 0x0FFFFFFF unsigned, and a 1-bit field holding 1
// reads as -1. The first 32 bits are 101 followed by the 28 ones of -1 and the leading 1 of the
// negative 27-bit field, which gives 0xBFFFFFFF.
TEST(AisBitReader, ReadsFieldsAcrossCharactersWithSignExtension) {
    AisPayloadBuilder b;
    b.bits(5, 3).bits(-1, 28).bits(-54'600'000, 27).bits(0x3FFFFFFF, 30).bits(1, 1);
    const std::string armour = b.armour();
    const AisBitReader bits(armour, b.size());
    EXPECT_EQ(bits.unsigned_field(0, 3), 5u);
    EXPECT_EQ(bits.signed_field(3, 28), -1);
    EXPECT_EQ(bits.unsigned_field(3, 28), 0x0FFFFFFFu);
    EXPECT_EQ(bits.signed_field(31, 27), -54'600'000);
    EXPECT_EQ(bits.unsigned_field(58, 30), 0x3FFFFFFFu);
    EXPECT_EQ(bits.signed_field(88, 1), -1);
    EXPECT_EQ(bits.unsigned_field(0, 32), 0xBFFFFFFFu);
}

// Two characters hold 12 bits, of which 10 are message. Bits 4 to 9 take the low two bits of the
// first character (11) and four zeros of the second, giving 0b110000. A field reaching bit 10 or
// beyond, a zero width, a width over 32, or a start so large that the end wraps is refused.
TEST(AisBitReader, NeverReadsPastTheMessage) {
    // 12 bits in two characters; the fill bits of the second are not message.
    const AisBitReader bits("w0", 10);
    EXPECT_EQ(bits.unsigned_field(0, 6), 63u);
    EXPECT_EQ(bits.unsigned_field(4, 6), 0b110000u);
    EXPECT_EQ(bits.unsigned_field(5, 6), std::nullopt);
    EXPECT_EQ(bits.unsigned_field(10, 1), std::nullopt);
    EXPECT_EQ(bits.unsigned_field(0, 0), std::nullopt);
    EXPECT_EQ(bits.unsigned_field(0, 33), std::nullopt);
    EXPECT_EQ(bits.text_field(0, 2), std::nullopt);
    EXPECT_EQ(bits.text_field(std::size_t(-1), 1), std::nullopt);
    // A bit length beyond the armour is cut to the armour.
    const AisBitReader overstated("w", 600);
    EXPECT_EQ(overstated.bit_length(), 6u);
    EXPECT_EQ(overstated.unsigned_field(0, 7), std::nullopt);
}

// Twelve characters of text, including '?' and '@', survive a round trip. is_six_bit_armour
// accepts the sample string and rejects each listed character.
TEST(AisBitReader, SixBitTextAndArmour) {
    AisPayloadBuilder b;
    b.text("SEA STAR-1?@", 12);
    const std::string armour = b.armour();
    EXPECT_EQ(AisBitReader(armour, b.size()).text_field(0, 12), "SEA STAR-1?@");
    EXPECT_TRUE(is_six_bit_armour("0W`w"));
    for (const char* bad : {"X", "_", "/", "x", " ", "\x80"}) EXPECT_FALSE(is_six_bit_armour(bad)) << bad;
}

// Statuses 0 to 14 map to the stored texts, spellings included, and 15 or more give no name.
TEST(AisNavStatus, NamesAreTheStoredTexts) {
    EXPECT_EQ(ais_nav_status_name(0), "UnderWayUsingEngine");
    EXPECT_EQ(ais_nav_status_name(3), "RestrictedManouverability");
    EXPECT_EQ(ais_nav_status_name(7), "EngagedInFishing");
    EXPECT_EQ(ais_nav_status_name(11), "Reserved01");
    EXPECT_EQ(ais_nav_status_name(14), "AisSartIsActive");
    EXPECT_EQ(ais_nav_status_name(15), std::nullopt);
    EXPECT_EQ(ais_nav_status_name(16), std::nullopt);
}

// Worked scaling: sog 123 becomes 12.3, cog 2245 becomes 224.5, heading 215 becomes 215.0, and
// latitude and longitude are divided by 600'000, so -29028980 becomes about -48.3816. Type 3
// counts as class_a, and status 7 gives EngagedInFishing.
TEST(AisDecoder, ClassAPositionReportScalesEveryField) {
    const auto outcome = decode_one(class_a_report({.type = 3,
                                                     .mmsi = 574001234,
                                                     .status = 7,
                                                     .sog = 123,
                                                     .lon = -74037230,
                                                     .lat = -29028980,
                                                     .cog = 2245,
                                                     .heading = 215})
                                        .sentence());
    ASSERT_EQ(outcome.kind, Kind::Report);
    EXPECT_EQ(outcome.message_type, 3);
    TargetReport expected;
    expected.lat = -29028980 / 600'000.0;
    expected.lon = -74037230 / 600'000.0;
    expected.cog = 224.5;
    expected.sog = 12.3;
    expected.heading = 215.0;
    expected.ship_class = "class_a";
    expected.nav_status = "EngagedInFishing";
    expected.last_seen_at = received;
    expected.mmsi = 574001234;
    EXPECT_EQ(*outcome.report, expected);
}

// Only the exact not-available values drop a field: longitude 181°, latitude 91°, sog 1023, cog
// 3600, heading 511 and status 15. Their neighbours 1022, 3599 and 359 are kept. The last case
// shows that out-of-range values such as 182°, -91°, 409.5 and 510 pass through unchanged.
TEST(AisDecoder, NotAvailableValuesAreAbsentAndTheirNeighboursKept) {
    struct Case {
        const char* what;
        ClassAFields fields;
        TargetReport expected;  // only lat, lon, cog, sog, heading, nav_status compared
    };
    // Builds an expected report holding only the six fields the loop compares.
    auto with = [](std::optional<double> lat, std::optional<double> lon, std::optional<double> cog,
                   std::optional<double> sog, std::optional<double> heading, std::optional<std::string> status) {
        TargetReport r;
        r.lat = lat, r.lon = lon, r.cog = cog, r.sog = sog, r.heading = heading, r.nav_status = status;
        return r;
    };
    const Case cases[] = {
        {"position not available",
         {.status = 0, .sog = 52, .lon = 181 * 600'000, .lat = 91 * 600'000, .cog = 1234, .heading = 123},
         with(std::nullopt, std::nullopt, 123.4, 5.2, 123.0, "UnderWayUsingEngine")},
        {"speed 1023 and course 3600",
         {.status = 1, .sog = 1023, .lon = 0, .lat = 0, .cog = 3600, .heading = 0},
         with(0.0, 0.0, std::nullopt, std::nullopt, 0.0, "AtAnchor")},
        {"speed 1022 and course 3599",
         {.status = 5, .sog = 1022, .lon = 600'000, .lat = 600'000, .cog = 3599, .heading = 359},
         with(1.0, 1.0, 359.9, 102.2, 359.0, "Moored")},
        {"heading 511 and status 15",
         {.status = 15, .sog = 0, .lon = -1, .lat = 1, .cog = 0, .heading = 511},
         with(1 / 600'000.0, -1 / 600'000.0, 0.0, 0.0, std::nullopt, std::nullopt)},
        {"no further range check",
         {.status = 14, .sog = 1022, .lon = 182 * 600'000, .lat = -91 * 600'000, .cog = 4095, .heading = 510},
         with(-91.0, 182.0, 409.5, 102.2, 510.0, "AisSartIsActive")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = decode_one(class_a_report(c.fields).sentence());
        ASSERT_EQ(outcome.kind, Kind::Report);
        const TargetReport& r = *outcome.report;
        EXPECT_EQ(r.lat, c.expected.lat);
        EXPECT_EQ(r.lon, c.expected.lon);
        EXPECT_EQ(r.cog, c.expected.cog);
        EXPECT_EQ(r.sog, c.expected.sog);
        EXPECT_EQ(r.heading, c.expected.heading);
        EXPECT_EQ(r.nav_status, c.expected.nav_status);
    }
}

TEST(AisDecoder, CourseAndSpeedCarryExactlyOneDecimal) {
    for (unsigned raw = 0; raw < 1023; ++raw) {
        const auto outcome = decode_one(class_a_report({.sog = raw, .cog = raw * 3}).sentence());
        ASSERT_EQ(outcome.kind, Kind::Report);
        ASSERT_EQ(outcome.report->sog, std::stod(std::to_string(raw / 10) + "." + std::to_string(raw % 10)));
        ASSERT_EQ(outcome.report->cog,
                  std::stod(std::to_string(raw * 3 / 10) + "." + std::to_string(raw * 3 % 10)));
    }
}

// is_own follows the argument, not the VDO or VDM in the sentence, and a leading '$' is accepted
// like '!'.
TEST(AisDecoder, OwnFlagComesFromTheCaller) {
    const auto builder = class_a_report({});
    const auto own = decode_one(builder.sentence("AIVDO"), true);
    ASSERT_EQ(own.kind, Kind::Report);
    EXPECT_TRUE(own.report->is_own);
    const auto heard = decode_one(builder.sentence("AIVDM"), false);
    ASSERT_EQ(heard.kind, Kind::Report);
    EXPECT_FALSE(heard.report->is_own);
    // Both start characters are accepted.
    std::string dollar = builder.sentence();
    dollar[0] = '$';
    EXPECT_EQ(decode_one(dollar).kind, Kind::Report);
}

// A 424-bit type 5 payload in which only the MMSI and the 20-character name vary. Only those two
// reach the expected report.
AisPayloadBuilder static_voyage_data(std::uint32_t mmsi, std::string_view name) {
    AisPayloadBuilder b;
    b.bits(5, 6).bits(0, 2).bits(mmsi, 30).bits(0, 2).bits(9134270, 30).text("3FOF8", 7).text(name, 20);
    b.bits(70, 8).bits(225, 9).bits(70, 9).bits(1, 6).bits(31, 6).bits(1, 4).bits(0, 20).bits(122, 8);
    b.text("NEW YORK", 20).bits(0, 1).bits(0, 1);
    return b;  // 424 bits
}

// The two sentences of a type 5 message, the first with 360 bits.
std::pair<std::string, std::string> two_sentences(const AisPayloadBuilder& b, char id) {
    // 60 characters are 360 bits. The 64 remaining bits need 11 characters, whose padding is
    // stated by the builder's fill_bits, while the first sentence has none.
    const std::string armour = b.armour();
    const std::string head = armour.substr(0, 60);
    const std::string tail = armour.substr(60);
    return {with_checksum(std::string("!AIVDM,2,1,") + id + ",A," + head + ",0"),
            with_checksum(std::string("!AIVDM,2,2,") + id + ",A," + tail + "," + std::to_string(b.fill_bits()))};
}

// Trailing '@' fill leaves the name. Once the report is made, collecting is off and the payload is
// empty, so the same last fragment sent again has nothing to continue and is Refused.
TEST(AisDecoder, StaticVoyageDataFromTwoSentences) {
    const auto [first, second] = two_sentences(static_voyage_data(351759000, "SEA STAR@@@@@@@@@@@@"), '3');
    AisDecoderState state;
    EXPECT_EQ(decode_ais_payload(state, first, false, received).kind, Kind::FragmentPending);
    const auto outcome = decode_ais_payload(state, second, false, received);
    ASSERT_EQ(outcome.kind, Kind::Report);
    EXPECT_EQ(outcome.message_type, 5);
    TargetReport expected;
    expected.ship_class = "class_a";
    expected.name = "SEA STAR";
    expected.last_seen_at = received;
    expected.mmsi = 351759000;
    EXPECT_EQ(*outcome.report, expected);
    EXPECT_FALSE(state.collecting);
    EXPECT_TRUE(state.payload.empty());
    // The last fragment again: the message is gone.
    EXPECT_EQ(decode_ais_payload(state, second, false, received).kind, Kind::Refused);
}

// The three sentences of a type 5 message without a message id.
std::tuple<std::string, std::string, std::string> three_sentences(const AisPayloadBuilder& b) {
    // Two 30-character parts of 180 bits each come first, and the third carries the rest with its
    // fill. The message-id field is empty in all three.
    const std::string armour = b.armour();
    return {with_checksum("!AIVDM,3,1,,B," + armour.substr(0, 30) + ",0"),
            with_checksum("!AIVDM,3,2,,B," + armour.substr(30, 30) + ",0"),
            with_checksum("!AIVDM,3,3,,B," + armour.substr(60) + "," + std::to_string(b.fill_bits()))};
}

// Only the expected next fragment of the same id and count continues a message. A foreign or
// out-of-order fragment is Refused without discarding the message, so part2 still continues after
// part3 was refused. A new first fragment, or the same one sent again, restarts collection.
// Single-sentence messages decode in between without disturbing it.
TEST(AisDecoder, FragmentsOutOfSequenceAreRefused) {
    const auto [first3, second3] = two_sentences(static_voyage_data(1, "A"), '3');
    const auto [first4, second4] = two_sentences(static_voyage_data(2, "B"), '4');
    const std::string single = class_a_report({}).sentence();
    const std::string three_parts = with_checksum("!AIVDM,3,2,3,A,0000,0");
    const auto [part1, part2, part3] = three_sentences(static_voyage_data(3, "TRAWLER NO 5"));
    struct Case {
        const char* what;
        std::vector<std::string> sentences;
        std::vector<Kind> outcomes;
    };
    const Case cases[] = {
        {"second alone", {second3}, {Kind::Refused}},
        {"second after a first of another id", {first4, second3}, {Kind::FragmentPending, Kind::Refused}},
        {"a foreign fragment leaves the message alone",
         {first3, second4, second3},
         {Kind::FragmentPending, Kind::Refused, Kind::Report}},
        {"a new first replaces the unfinished message",
         {first3, first4, second3, second4},
         {Kind::FragmentPending, Kind::FragmentPending, Kind::Refused, Kind::Report}},
        {"single-sentence messages between the fragments",
         {first3, single, single, second3},
         {Kind::FragmentPending, Kind::Report, Kind::Report, Kind::Report}},
        {"fragment count differs", {first3, three_parts}, {Kind::FragmentPending, Kind::Refused}},
        {"first twice then second", {first3, first3, second3}, {Kind::FragmentPending, Kind::FragmentPending, Kind::Report}},
        // Of a three-sentence message only the next fragment continues it:
        // neither a later one nor a repeated one.
        {"three parts as 1, 3, 2", {part1, part3, part2}, {Kind::FragmentPending, Kind::Refused, Kind::FragmentPending}},
        {"three parts as 1, 2, 2, 3",
         {part1, part2, part2, part3},
         {Kind::FragmentPending, Kind::FragmentPending, Kind::Refused, Kind::Report}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AisDecoderState state;
        ASSERT_EQ(c.sentences.size(), c.outcomes.size());
        for (std::size_t i = 0; i < c.sentences.size(); ++i) {
            EXPECT_EQ(decode_ais_payload(state, c.sentences[i], false, received).kind, c.outcomes[i]) << i;
        }
    }
    // The repeated fragment took no place in the message: the name is whole.
    AisDecoderState state;
    for (const std::string& sentence : {part1, part2, part2}) (void)decode_ais_payload(state, sentence, false, received);
    const auto outcome = decode_ais_payload(state, part3, false, received);
    ASSERT_EQ(outcome.kind, Kind::Report);
    EXPECT_EQ(outcome.report->name, "TRAWLER NO 5");
}

TEST(AisDecoder, ThreeSentencesWithoutMessageId) {
    const auto [first, second, third] = three_sentences(static_voyage_data(7, "TRAWLER NO 5"));
    AisDecoderState state;
    EXPECT_EQ(decode_ais_payload(state, first, false, received).kind, Kind::FragmentPending);
    EXPECT_EQ(decode_ais_payload(state, second, false, received).kind, Kind::FragmentPending);
    const auto outcome = decode_ais_payload(state, third, false, received);
    ASSERT_EQ(outcome.kind, Kind::Report);
    EXPECT_EQ(outcome.report->name, "TRAWLER NO 5");
}

// Type 18: sog 1 becomes 0.1, cog 796 becomes 79.6, and heading 511 is absent, with no status or
// name. Type 19: position absent, leading blanks and trailing '@' cleaned from the name. Type 24
// part 0 gives a name, and part 1 gives only the class, time and MMSI. Part 2 is Refused.
TEST(AisDecoder, ClassBReportsAndStaticDataParts) {
    AisPayloadBuilder type18;
    type18.bits(18, 6).bits(0, 2).bits(338087471, 30).bits(0, 8).bits(1, 10).bits(0, 1);
    type18.bits(-44443279, 28).bits(-24410724, 27).bits(796, 12).bits(511, 9).bits(49, 6).zeros(29);
    const auto b = decode_one(type18.sentence());
    ASSERT_EQ(b.kind, Kind::Report);
    EXPECT_EQ(b.report->ship_class, "class_b");
    EXPECT_EQ(b.report->sog, 0.1);
    EXPECT_EQ(b.report->cog, 79.6);
    EXPECT_EQ(b.report->lat, -24410724 / 600'000.0);
    EXPECT_EQ(b.report->lon, -44443279 / 600'000.0);
    EXPECT_EQ(b.report->heading, std::nullopt);
    EXPECT_EQ(b.report->nav_status, std::nullopt);
    EXPECT_EQ(b.report->name, std::nullopt);

    AisPayloadBuilder type19;
    type19.bits(19, 6).bits(0, 2).bits(367059850, 30).bits(0, 8).bits(87, 10).bits(0, 1);
    type19.bits(181 * 600'000, 28).bits(91 * 600'000, 27).bits(3359, 12).bits(90, 9).bits(46, 6).bits(0, 4);
    // The fields so far take 143 bits plus 120 bits of name, which is 263, so 49 zeros pad the
    // payload to 312 bits.
    type19.text("  CAPT.J.RIMES@@@@@@", 20).zeros(312 - 263);
    const auto extended = decode_one(type19.sentence());
    ASSERT_EQ(extended.kind, Kind::Report);
    EXPECT_EQ(extended.report->ship_class, "class_b");
    EXPECT_EQ(extended.report->name, "CAPT.J.RIMES");
    EXPECT_EQ(extended.report->lat, std::nullopt);
    EXPECT_EQ(extended.report->cog, 335.9);
    EXPECT_EQ(extended.report->heading, 90.0);

    AisPayloadBuilder part_a;
    part_a.bits(24, 6).bits(0, 2).bits(271041815, 30).bits(0, 2).text("PROGUY", 20);
    const auto a = decode_one(part_a.sentence());
    ASSERT_EQ(a.kind, Kind::Report);
    EXPECT_EQ(a.report->ship_class, "class_b");
    EXPECT_EQ(a.report->name, "PROGUY");

    AisPayloadBuilder part_b;
    part_b.bits(24, 6).bits(0, 2).bits(271041815, 30).bits(1, 2).bits(60, 8).zeros(120);
    const auto empty = decode_one(part_b.sentence());
    ASSERT_EQ(empty.kind, Kind::Report);
    TargetReport expected;
    expected.ship_class = "class_b";
    expected.last_seen_at = received;
    expected.mmsi = 271041815;
    EXPECT_EQ(*empty.report, expected);

    AisPayloadBuilder part_c;
    part_c.bits(24, 6).bits(0, 2).bits(271041815, 30).bits(2, 2).zeros(128);
    EXPECT_EQ(decode_one(part_c.sentence()).kind, Kind::Refused);
}

// A known type without a report gives NoReport and keeps its message_type. Types 0, 28 and 63 are
// Refused.
TEST(AisDecoder, OtherMessageTypesAreCountedButNotReported) {
    // A base station report from a receiver log.
    const auto base = decode_one("!AIVDM,1,1,,A,403OviQuMGCqWrRO9>E6fE700@GO,0*4D");
    EXPECT_EQ(base.kind, Kind::NoReport);
    EXPECT_EQ(base.message_type, 4);
    EXPECT_FALSE(base.report);
    for (const unsigned type : {0u, 28u, 63u}) {
        AisPayloadBuilder b;
        b.bits(type, 6).bits(0, 2).bits(1, 30).zeros(130);
        EXPECT_EQ(decode_one(b.sentence()).kind, Kind::Refused) << type;
    }
}

// A message cut to keep_bits is refused once a field it decodes is incomplete. Class A needs its
// 137 bits up to the heading, type 5 needs 420, and any other type needs 38 bits of type, repeat
// and MMSI.
TEST(AisDecoder, PayloadTooShortForItsFieldsIsRefused) {
    struct Case {
        const char* what;
        AisPayloadBuilder builder;
        std::size_t keep_bits;
        Kind expected;
    };
    AisPayloadBuilder type24a;
    type24a.bits(24, 6).bits(0, 2).bits(1, 30).bits(0, 2).text("NAME", 20);
    AisPayloadBuilder type19;
    type19.bits(19, 6).bits(0, 2).bits(1, 30).zeros(312 - 38);
    AisPayloadBuilder type4;
    type4.bits(4, 6).bits(0, 2).bits(1, 30).zeros(130);
    const Case cases[] = {
        {"class A whole", class_a_report({}), 168, Kind::Report},
        {"class A without the radio status tail", class_a_report({}), 137, Kind::Report},
        {"class A cut inside the heading", class_a_report({}), 136, Kind::Refused},
        {"type 5 without its last fill bits", static_voyage_data(1, "X"), 420, Kind::Report},
        {"type 5 one bit shorter", static_voyage_data(1, "X"), 419, Kind::Refused},
        {"type 5 one character short", static_voyage_data(1, "X"), 418, Kind::Refused},
        {"type 5 up to its name only", static_voyage_data(1, "X"), 232, Kind::Refused},
        {"type 19 cut inside its name", type19, 262, Kind::Refused},
        {"type 24 A cut inside its name", type24a, 159, Kind::Refused},
        {"type 24 without its part number", type24a, 39, Kind::Refused},
        {"other type with its header", type4, 38, Kind::NoReport},
        {"other type without its MMSI", type4, 37, Kind::Refused},
        {"a single character", type4, 6, Kind::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cut the message to keep_bits: whole characters plus fill bits.
        const std::string armour = c.builder.armour().substr(0, (c.keep_bits + 5) / 6);
        const int fill = static_cast<int>(armour.size() * 6 - c.keep_bits);
        const std::string sentence = with_checksum("!AIVDM,1,1,,A," + armour + "," + std::to_string(fill));
        const auto outcome = decode_one(sentence);
        EXPECT_EQ(outcome.kind, c.expected);
        EXPECT_EQ(outcome.report.has_value(), c.expected == Kind::Report);
    }
}

TEST(AisDecoder, MalformedEnvelopesAreRefused) {
    const std::string armour = class_a_report({}).armour();
    const std::string good = "!AIVDM,1,1,,A," + armour + ",0";
    ASSERT_EQ(decode_one(with_checksum(good)).kind, Kind::Report);
    const std::string cases[] = {
        good,                                              // no checksum
        good + "*00",                                      // wrong checksum
        good.substr(0, good.size() - 2),                   // six fields
        good + ",",                                        // eight fields
        "!GPRMC,1,1,,A," + armour + ",0",                  // not VDM or VDO
        "!AIVDMX,1,1,,A," + armour + ",0",                 // address of six characters
        "!AI-DM,1,1,,A," + armour + ",0",
        "!AIVDM,0,1,,A," + armour + ",0",                  // no fragments
        "!AIVDM,1,2,,A," + armour + ",0",                  // fragment beyond the count
        "!AIVDM,1,0,,A," + armour + ",0",
        "!AIVDM,10,1,,A," + armour + ",0",
        "!AIVDM,x,1,,A," + armour + ",0",
        "!AIVDM,1,1,12,A," + armour + ",0",                // message id of two digits
        "!AIVDM,1,1,a,A," + armour + ",0",
        "!AIVDM,1,1,,A,,0",                                // empty payload
        "!AIVDM,1,1,,A," + armour + "x,0",                 // not armour
        "!AIVDM,1,1,,A," + armour + " ,0",
        "!AIVDM,1,1,,A," + armour + ",6",                  // fill bits beyond 5
        "!AIVDM,1,1,,A," + armour + ",-1",
        "!AIVDM,1,1,,A," + armour + ",00",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The first two cases test the checksum itself and are sent as they are. Every later case
        // gets a valid checksum, so only its named defect can cause the refusal.
        const std::string sentence = i < 2 ? cases[i] : with_checksum(cases[i]);
        EXPECT_EQ(decode_one(sentence).kind, Kind::Refused) << sentence;
    }
    // Empty fill bits mean none; the channel is not read; a lower-case
    // checksum and trailing white space pass.
    EXPECT_EQ(decode_one(with_checksum("!AIVDM,1,1,,," + armour + ",")).kind, Kind::Report);
    EXPECT_EQ(decode_one(with_checksum("!ABVDM,1,1,7,Z," + armour + ",0")).kind, Kind::Report);
    std::string lower = with_checksum(good);
    // Only the letters A to F among the last two characters, the checksum digits, are lowercased.
    // The address comparison selects characters after position size - 3.
    for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' && &c > &lower[lower.size() - 3] ? c + 32 : c);
    EXPECT_EQ(decode_one(lower + " ").kind, Kind::Report);
}

// One character with five fill bits leaves a single message bit.
TEST(AisDecoder, FillBitsLongerThanThePayloadAreRefused) {
    // Five fill bits on a single character leave one bit: too short for a type.
    EXPECT_EQ(decode_one(with_checksum("!AIVDM,1,1,,A,1,5")).kind, Kind::Refused);
}

// The cases show blanks, then '@', then blanks again trimmed from each end. "AB@ @@" loses its
// trailing "@@" and the blank but keeps the '@' after B, which is no longer at an end. A text left
// empty gives no value.
TEST(CleanAisText, TrimsBlanksAndFillAtTheEnds) {
    struct Case {
        std::string_view text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"SEA STAR@@@@@@@@@@@@", "SEA STAR"},
        {"@@@@@@@@@@@@@@@@@@@@", std::nullopt},
        {"                    ", std::nullopt},
        {"  @@  @@  ", std::nullopt},
        {"SEA@STAR", "SEA@STAR"},
        {"@@SEA STAR  @@", "SEA STAR"},
        {" @ SEA STAR @ ", "SEA STAR"},
        {"AB@ @@", "AB@"},  // only the fill at the very ends goes
        {"", std::nullopt},
        {"\xC2\xA0T\xC3\xA0u\xE3\x80\x80", "T\xC3\xA0u"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_ais_text(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace sondrel
