#include "store/ais_ingest.hpp"
#include "store/ais_queries.hpp"

#include "ais_store_fixture.hpp"
#include "text/unicode_text.hpp"

#include <fstream>
#include <set>
#include <sstream>

namespace sondrel {
namespace {

using namespace std::chrono;
using testing::AisStoreTest;
using testing::utc;

// Three class A position reports of one vessel and a static report of
// another, from a real receiver log.
constexpr const char* kPositionA = "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29";
constexpr const char* kFirstHalfOfType5 =
    "!AIVDM,2,1,9,B,55R3Vn82=ILTQ3KKS>1<D60Dq@E918U<F222221J1`?164vc03S1CCAD,0*2A";
constexpr const char* kSecondHalfOfType5 = "!AIVDM,2,2,9,B,`88888888888880,2*76";
constexpr const char* kGpsRmc = "$GPRMC,213950.00,A,5250.53669,N,00542.34920,E,0.020,,070420,,,A*7D";
constexpr const char* kBaseStation = "!AIVDM,1,1,,A,403OviQuMGCqWrRO9>E6fE700@GO,0*4D";

class IngestTest : public AisStoreTest {
public:
    // Every line gets a time 1 ms after the previous one.
    UtcClock clock = [this] { return start + milliseconds{ticks++}; };
    UtcTime start = utc("2025-03-01T08:00:00Z");
    int ticks = 0;
    AisDecoderState decoder;

    Result<IngestResult> ingest(std::string_view text) { return ingest_nmea_text(store, decoder, text, clock); }
};

std::vector<std::string> log_lines(const std::string& name) {
    std::ifstream log(std::string(SONDREL_FIXTURES) + "/nmea/" + name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) lines.push_back(line);
    return lines;
}

TEST_F(IngestTest, CountsWhatEachLineBrought) {
    const std::string text = std::string(kPositionA) + "\r\n" + "   \r\n" + "\t\n" + kFirstHalfOfType5 + "\r" +
                             kSecondHalfOfType5 + "\n" + kGpsRmc + "\r\n" + "plain words\n" + kBaseStation +
                             "\n" + "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*00\n" +
                             "  \\s:rx1,c:1700000000*00\\" + kPositionA;
    auto result = ingest(text);
    ASSERT_TRUE(result.ok()) << result.error();
    // Lines: position, two halves, RMC, words, base station, bad checksum,
    // position behind a TAG block. Blank ones are not counted.
    EXPECT_EQ(*result, (IngestResult{8, 3, 1, 4}));
    EXPECT_EQ(ticks, 8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 2);
    EXPECT_EQ(query_text("SELECT name FROM ais_targets WHERE name IS NOT NULL"), "SEA ENTERPRISE");
    // GPS in a paste never moves the own vessel.
    EXPECT_EQ(*latest_own_position(store), std::nullopt);
}

TEST_F(IngestTest, PastedRmcIsCountedAsIgnoredAndStoresNothing) {
    // Even with the own MMSI set, where a link would store an own-ship fix.
    ASSERT_TRUE(store_own_mmsi(store, 244670000).ok());
    auto result = ingest(kGpsRmc);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, (IngestResult{1, 0, 0, 1}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_track_samples"), 0);
    EXPECT_EQ(*latest_own_position(store), std::nullopt);
}

TEST_F(IngestTest, MultiSentenceMessageSpansTwoPastes) {
    auto first = ingest(kFirstHalfOfType5);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, (IngestResult{1, 0, 0, 0}));
    auto second = ingest(kSecondHalfOfType5);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, (IngestResult{1, 1, 0, 0}));
}

TEST_F(IngestTest, SizeLimitIsTwoMillionBytes) {
    std::string text(max_ingest_text_bytes, ' ');
    text.replace(0, std::string_view(kPositionA).size(), kPositionA);
    auto accepted = ingest(text);
    ASSERT_TRUE(accepted.ok()) << accepted.error();
    EXPECT_EQ(*accepted, (IngestResult{1, 1, 1, 0}));

    exec("DELETE FROM ais_targets; DELETE FROM ais_track_samples;");
    text.push_back('\n');
    auto refused = ingest(text);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "NMEA text is larger than 2 MB");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 0);
}

TEST_F(IngestTest, RepeatedPositionsOfOneVesselGiveOneSample) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(kPositionA) + "\n";
    auto result = ingest(text);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, (IngestResult{50, 50, 1, 0}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_track_samples"), 1);
}

TEST_F(IngestTest, StopsAtTheFirstReportThatCannotBeStored) {
    // Ten single-sentence reports of ten different vessels from a real log.
    std::vector<std::string> picked;
    std::set<std::uint32_t> seen;
    for (const std::string& line : log_lines("ais-nmea.log")) {
        if (line.rfind("!AIVDM,1,1", 0) != 0) continue;
        AisDecoderState scratch;
        const AisOutcome outcome = decode_ais_payload(scratch, line, false, start);
        if (outcome.report && seen.insert(outcome.report->mmsi).second) picked.push_back(line);
        if (picked.size() == 10) break;
    }
    ASSERT_EQ(picked.size(), 10u);
    exec("CREATE TRIGGER tenth_vessel_refused BEFORE INSERT ON ais_targets "
         "WHEN (SELECT COUNT(*) FROM ais_targets) >= 9 BEGIN SELECT RAISE(ABORT, 'store is full'); END;");
    std::string text;
    for (const std::string& line : picked) text += line + "\n";
    text += std::string(kPositionA) + "\n";

    auto result = ingest(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "store is full");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_targets"), 9);
}

TEST_F(IngestTest, RealReceiverLogAddsUp) {
    std::string text;
    std::size_t non_blank = 0;
    for (const std::string& line : log_lines("ais-nmea.log")) {
        text += line + "\r\n";
        if (!trim_white_space(line).empty()) ++non_blank;
    }
    auto result = ingest(text);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->lines, non_blank);
    EXPECT_GT(result->decoded, 100u);
    // Every decoded vessel got its first sample; the paste takes under a
    // minute of clock time, so no vessel got a second one.
    const auto vessels_with_position = count("SELECT COUNT(*) FROM ais_targets WHERE lat IS NOT NULL");
    EXPECT_EQ(result->samples_stored, static_cast<std::uint32_t>(vessels_with_position));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ais_track_samples"), vessels_with_position);
    // The GPS sentences of the log (and its comment lines) are ignored.
    EXPECT_GE(result->ignored, 1300u - 183u);
    EXPECT_LE(result->decoded + result->ignored, result->lines);
}

}  // namespace
}  // namespace sondrel
