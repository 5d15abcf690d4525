// Real AIS sentences beside the fields an independent decoder found in them.
//
// tests/fixtures/ais/sentences.nmea holds sentences from receiver logs
// (every message type this system reports, west and south positions,
// multi-sentence type 5, both parts of type 24, the "not available" values);
// expected.jsonl holds what gpsdecode -s -u -j (gpsd-clients) printed for
// them, raw integers unscaled. The test decodes the sentences in order and
// compares each complete message with the next line of expected.jsonl, field
// by field, applying the scaling and "not available" rules to the raw values.
// refused.nmea holds messages gpsdecode refuses, which must be refused here too.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "nmea/ais_decoder.hpp"
#include "nmea/nmea_line.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Joins the directory given by the SONDREL_FIXTURES macro with the ais subdirectory, so
// fixture_path("refused.nmea") becomes that directory plus /ais/refused.nmea.
std::string fixture_path(const char* name) { return std::string(SONDREL_FIXTURES) + "/ais/" + name; }

// Uses EXPECT_TRUE because ASSERT cannot return a value here. A file that will not open yields an
// empty vector, and the sentence-file callers stop on that with ASSERT_FALSE(empty()).
std::vector<std::string> read_lines(const std::string& path, bool skip_comments) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Blank lines are always skipped. '#' lines are skipped only for the .nmea files, never
        // for expected.jsonl.
        if (line.empty() || (skip_comments && line[0] == '#')) continue;
        lines.push_back(line);
    }
    return lines;
}

// Raw positions count 1/10,000 minute, so 600,000 make a degree: a raw -3,600,000 gives -6.0. The
// comparisons are exact, so the decoder must reach the same double.
std::optional<double> expected_degrees(const json& raw, std::int64_t not_available) {
    const auto value = raw.get<std::int64_t>();
    // The sentinel (91 or 181 degrees in raw units, as passed by expect_position) means the field
    // is absent, not a position.
    if (value == not_available) return std::nullopt;
    return static_cast<double>(value) / 600'000.0;
}

// Raw speed and course are in tenths: 52 gives 5.2 knots and 1234 gives 123.4 degrees. Their
// sentinels are 1023 and 3600.
std::optional<double> expected_tenths(const json& raw, std::int64_t not_available) {
    const auto value = raw.get<std::int64_t>();
    if (value == not_available) return std::nullopt;
    return static_cast<double>(value) / 10.0;
}

std::optional<double> expected_heading(const json& raw) {
    const auto value = raw.get<std::int64_t>();
    // 511 marks a heading that is not available; any other value is whole degrees, unscaled.
    if (value == 511) return std::nullopt;
    return static_cast<double>(value);
}

std::optional<std::string> expected_nav_status(const json& message) {
    // The table is indexed by the raw status, so these strings must match the decoder's names
    // exactly: status 7 gives "EngagedInFishing".
    static const std::array<const char*, 15> names = {
        "UnderWayUsingEngine", "AtAnchor",         "NotUnderCommand", "RestrictedManouverability",
        "ConstrainedByDraught", "Moored",          "Aground",         "EngagedInFishing",
        "UnderWaySailing",     "ReservedForHSC",   "ReservedForWIG",  "Reserved01",
        "Reserved02",          "Reserved03",       "AisSartIsActive"};
    const auto status = message.at("status").get<std::size_t>();
    // Status 15 is past the end of the table and must leave nav_status absent.
    if (status >= names.size()) return std::nullopt;
    return names[status];
}

// gpsdecode prints names without their trailing fill and blanks.
std::optional<std::string> expected_name(const json& message) {
    // A message without shipname, or with a name made only of fill and blanks ("@@@@" trims to
    // empty), expects no name at all.
    if (!message.contains("shipname")) return std::nullopt;
    auto name = message.at("shipname").get<std::string>();
    while (!name.empty() && (name.back() == ' ' || name.back() == '@')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '@')) name.erase(0, 1);
    if (name.empty()) return std::nullopt;
    return name;
}

void expect_position(const TargetReport& report, const json& message) {
    EXPECT_EQ(report.lat, expected_degrees(message.at("lat"), 91 * 600'000));
    EXPECT_EQ(report.lon, expected_degrees(message.at("lon"), 181 * 600'000));
    EXPECT_EQ(report.sog, expected_tenths(message.at("speed"), 1023));
    EXPECT_EQ(report.cog, expected_tenths(message.at("course"), 3600));
    EXPECT_EQ(report.heading, expected_heading(message.at("heading")));
}

// The type is asserted first, because a mismatch means the two streams are out of step and every
// later field comparison would be noise.
void expect_matches(const AisOutcome& outcome, const json& message, bool own, UtcTime received) {
    const int type = message.at("type").get<int>();
    ASSERT_EQ(outcome.message_type, type);
    // Only these types yield a TargetReport. Any other complete type must decode to NoReport, and
    // nothing more is checked for it.
    const bool reported = type <= 3 || type == 5 || type == 18 || type == 19 || type == 24;
    if (!reported) {
        EXPECT_EQ(outcome.kind, AisOutcome::Kind::NoReport);
        return;
    }
    ASSERT_EQ(outcome.kind, AisOutcome::Kind::Report);
    const TargetReport& report = *outcome.report;
    EXPECT_EQ(report.mmsi, message.at("mmsi").get<std::uint32_t>());
    EXPECT_EQ(report.is_own, own);
    EXPECT_EQ(report.last_seen_at, received);
    // The decoder call passes no device, so the report is expected to name none.
    EXPECT_EQ(report.source_device_id, std::nullopt);

    TargetReport expected_absent;  // what a type does not carry stays absent
    switch (type) {
        case 1:
        case 2:
        case 3:
            EXPECT_EQ(report.ship_class, "class_a");
            expect_position(report, message);
            EXPECT_EQ(report.nav_status, expected_nav_status(message));
            EXPECT_EQ(report.name, std::nullopt);
            break;
        // Type 5 fills the name but must leave position, speed and status absent rather than zero.
        case 5:
            EXPECT_EQ(report.ship_class, "class_a");
            EXPECT_EQ(report.name, expected_name(message));
            EXPECT_EQ(report.lat, std::nullopt);
            EXPECT_EQ(report.sog, std::nullopt);
            EXPECT_EQ(report.nav_status, std::nullopt);
            break;
        case 18:
        case 19:
            EXPECT_EQ(report.ship_class, "class_b");
            expect_position(report, message);
            // Type 19 carries a name; type 18 carries none.
            EXPECT_EQ(report.name, type == 19 ? expected_name(message) : std::nullopt);
            EXPECT_EQ(report.nav_status, std::nullopt);
            break;
        case 24:
            EXPECT_EQ(report.ship_class, "class_b");
            // gpsdecode marks part A; its part B lines carry the ship type.
            EXPECT_EQ(report.name, message.contains("part") ? expected_name(message) : std::nullopt);
            EXPECT_EQ(report.lat, std::nullopt);
            EXPECT_EQ(report.lon, std::nullopt);
            EXPECT_EQ(report.heading, std::nullopt);
            break;
    }
}

TEST(AisFixtures, EveryCompleteMessageMatchesTheIndependentDecoder) {
    // '#' lines in sentences.nmea are skipped; expected.jsonl is read whole, one JSON object per
    // complete message.
    const auto sentences = read_lines(fixture_path("sentences.nmea"), true);
    const auto expected = read_lines(fixture_path("expected.jsonl"), false);
    ASSERT_FALSE(sentences.empty());

    AisDecoderState state;
    // A fixed reception instant, so each report's last_seen_at can be compared with it for
    // equality.
    const UtcTime received = UtcTime{} + std::chrono::seconds(1'765'540'800);
    std::size_t next = 0;
    // Counts complete messages by type, indexed directly by message_type, so the 28 slots cover
    // types 0 to 27.
    std::array<int, 28> reported_types{};
    // Coverage flags are set while decoding and checked after the loop, so a fixture edit that
    // drops a case fails the test.
    struct Seen {
        bool west = false, south = false, east = false, north = false;
        bool no_position = false, no_sog = false, no_cog = false, no_heading = false, no_status = false;
        bool named = false, part_b = false;
    } seen;
    for (const auto& line : sentences) {
        SCOPED_TRACE(line);
        const auto parsed = find_nmea_sentence(line);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->checksum, ChecksumStatus::Ok);
        // Characters 3 to 5 of "!AIVDO,..." are "VDO", marking own-ship sentences.
        const bool own = parsed->sentence.substr(3, 3) == "VDO";
        // One state is shared across the whole file so that multi-sentence messages can be joined
        // in order.
        const AisOutcome outcome = decode_ais_payload(state, parsed->sentence, own, received);
        // A fragment still waiting for its later parts matches no expected line; only the
        // completing sentence consumes one.
        if (outcome.kind == AisOutcome::Kind::FragmentPending) continue;
        ASSERT_NE(outcome.kind, AisOutcome::Kind::Refused);
        ASSERT_LT(next, expected.size()) << "more messages than gpsdecode found";
        const json message = json::parse(expected[next++]);
        SCOPED_TRACE(message.dump());
        expect_matches(outcome, message, own, received);
        ++reported_types[static_cast<std::size_t>(outcome.message_type)];
        if (const auto& report = outcome.report) {
            const bool has_position = report->lat && report->lon;
            seen.west |= has_position && *report->lon < 0;
            seen.east |= has_position && *report->lon > 0;
            seen.south |= has_position && *report->lat < 0;
            seen.north |= has_position && *report->lat > 0;
            // Only types 1 to 3 and 18 count toward the absence flags; type 19 positions are still
            // compared but not counted.
            const bool position_report = outcome.message_type <= 3 || outcome.message_type == 18;
            seen.no_position |= position_report && !report->lat && !report->lon;
            seen.no_sog |= position_report && !report->sog;
            seen.no_cog |= position_report && !report->cog;
            seen.no_heading |= position_report && !report->heading;
            seen.no_status |= outcome.message_type <= 3 && !report->nav_status;
            seen.named |= report->name.has_value();
            // A type 24 report without a name is counted as part B.
            seen.part_b |= outcome.message_type == 24 && !report->name;
        }
    }
    // The fixture keeps covering what it is meant to cover.
    EXPECT_TRUE(seen.west && seen.south && seen.east && seen.north);
    EXPECT_TRUE(seen.no_position && seen.no_sog && seen.no_cog && seen.no_heading && seen.no_status);
    EXPECT_TRUE(seen.named && seen.part_b);
    // Leftover lines mean fewer messages were completed here than gpsdecode found.
    EXPECT_EQ(next, expected.size()) << "gpsdecode found more messages";
    for (const int type : {1, 2, 3, 5, 18, 19, 24}) EXPECT_GT(reported_types[type], 0) << "type " << type;
}

// Messages gpsdecode prints nothing for (refused.nmea): each complete one is
// refused here too, none gives a report.
TEST(AisFixtures, MessagesTheIndependentDecoderRefusesAreRefused) {
    const auto sentences = read_lines(fixture_path("refused.nmea"), true);
    ASSERT_FALSE(sentences.empty());
    AisDecoderState state;
    // Counts outcomes of kind Refused; pending fragments are neither refused nor reported.
    std::size_t refused = 0;
    for (const auto& line : sentences) {
        SCOPED_TRACE(line);
        const auto parsed = find_nmea_sentence(line);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->checksum, ChecksumStatus::Ok);
        const AisOutcome outcome = decode_ais_payload(state, parsed->sentence, false, UtcTime{});
        // The streamed name is evaluated only when the expectation fails, that is when a report
        // exists, and it shows which message slipped through.
        EXPECT_FALSE(outcome.report.has_value()) << outcome.report->name.value_or("");
        if (outcome.kind == AisOutcome::Kind::Refused) ++refused;
    }
    // At least one message must be refused, so a file holding only fragments fails the test.
    EXPECT_GT(refused, 0U);
}

}  // namespace
}  // namespace sondrel
