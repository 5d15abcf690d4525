/*
 * Tests the NMEA framer, which turns bytes arriving in arbitrary pieces into whole printable
 * lines. A line ends at CR or LF, or when a start character follows a buffered line that already
 * ends in "*hh". Empty lines yield nothing. Bytes outside printable ASCII are removed and counted
 * in dropped, and a line past max_nmea_line_bytes is discarded up to its next line end.
 * flush_if_complete releases a finished sentence that has no line end, and reset_framer forgets
 * the partial line. A property test checks that every cutting of one stream gives the same lines
 * and count.
 */
#include "nmea/framer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sondrel {
namespace {

using Lines = std::vector<std::string>;

// Two complete sentences, each ending in "*hh", reused throughout as known-good lines.
const std::string position_report = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A";
const std::string fix = "$GPRMC,213950.00,A,5250.53669,N,00542.34920,E,0.020,,070420,,,A*7D";

TEST(Framer, SentenceWithLineEndYieldsOneLineEvenWhenSplitOverCalls) {
    NmeaFramer whole;
    EXPECT_EQ(frame_nmea_bytes(whole, position_report + "\r\n"), Lines{position_report});

    NmeaFramer split;
    // Four bytes without a line end stay buffered, so no line comes out yet.
    EXPECT_EQ(frame_nmea_bytes(split, position_report.substr(0, 4)), Lines{});
    EXPECT_EQ(frame_nmea_bytes(split, position_report.substr(4) + "\r\n"), Lines{position_report});
    EXPECT_EQ(split.dropped, 0u);
}

TEST(Framer, LineEndsOfEveryKindAndEmptyLines) {
    struct Case {
        std::string input;
        Lines expected;
    };
    // CR, LF, CRLF and LFCR each end a line, and runs of them give no empty lines; the trailing
    // "e" has no line end and stays buffered.
    const Case cases[] = {
        {"a\rb\nc\r\nd\n\re", {"a", "b", "c", "d"}},
        {"\r\n\r\n\n\n\r\r", {}},
        {"", {}},
        {"   \n", {"   "}},  // white space is printable: trimming is the parser's job
    };
    for (const auto& c : cases) {
        NmeaFramer framer;
        EXPECT_EQ(frame_nmea_bytes(framer, c.input), c.expected) << c.input;
        EXPECT_EQ(framer.dropped, 0u);
    }
}

TEST(Framer, StartCharacterClosesACompleteSentenceWithoutLineEnd) {
    NmeaFramer framer;
    // Each sentence already ends in "*hh" when the next start character arrives, so each closes
    // without a line end.
    EXPECT_EQ(frame_nmea_bytes(framer, position_report + fix + position_report + "\n"),
              (Lines{position_report, fix, position_report}));

    // A '$' in a line that has no "*hh" yet is data of that line.
    NmeaFramer unfinished;
    // When this '$' arrives, the buffer "$GPTXT,price " has no "*hh", so the '$' is kept as data.
    EXPECT_EQ(frame_nmea_bytes(unfinished, "$GPTXT,price $5,*\n"), Lines{"$GPTXT,price $5,*"});
    NmeaFramer one_digit;
    // "*1" has only one hex digit, so the line is not complete and the '!' stays part of it.
    EXPECT_EQ(frame_nmea_bytes(one_digit, "$GPTXT,a*1!AIVDM\n"), Lines{"$GPTXT,a*1!AIVDM"});
}

TEST(Framer, TagBlockLineIsClosedByTheNextSentenceStart) {
    // A TAG block with its own checksum looks complete to the framer: a
    // sentence start right after it closes it, as for any complete sentence.
    NmeaFramer framer;
    // When the '!' arrives, the buffer ends in a backslash, not "*hh", so the whole text stays one
    // line up to the LF.
    EXPECT_EQ(frame_nmea_bytes(framer, "\\s:r1,c:1*5B\\!AIVDM\n"), (Lines{"\\s:r1,c:1*5B\\!AIVDM"}));
    NmeaFramer closed;
    // Without the closing backslash the buffer ends in "*5B", so the '!' starts a new line.
    EXPECT_EQ(frame_nmea_bytes(closed, "\\c:1*5B!AIVDM\n"), (Lines{"\\c:1*5B", "!AIVDM"}));
}

TEST(Framer, FlushIfCompleteReleasesOnlyAFinishedSentence) {
    NmeaFramer framer;
    EXPECT_EQ(frame_nmea_bytes(framer, position_report), Lines{});
    // A buffered sentence ending in "*hh" comes out whole and empties the buffer, so a second
    // flush has nothing.
    EXPECT_EQ(flush_if_complete(framer), position_report);
    EXPECT_TRUE(framer.buffer.empty());
    EXPECT_EQ(flush_if_complete(framer), std::nullopt);

    // Half a sentence waits for the next datagram.
    EXPECT_EQ(frame_nmea_bytes(framer, position_report.substr(0, 20)), Lines{});
    // Twenty bytes lack the "*hh" end, so the flush returns nothing and leaves them buffered for
    // the rest.
    EXPECT_EQ(flush_if_complete(framer), std::nullopt);
    EXPECT_EQ(framer.buffer, position_report.substr(0, 20));
    EXPECT_EQ(frame_nmea_bytes(framer, position_report.substr(20)), Lines{});
    EXPECT_EQ(flush_if_complete(framer), position_report);
}

TEST(Framer, FlushIfCompleteNeverReleasesADiscardedLine) {
    NmeaFramer framer;
    // 2000 bytes pass the cap, which puts the framer into discarding mode until a line end.
    frame_nmea_bytes(framer, std::string(2000, 'x'));
    EXPECT_TRUE(framer.discarding);
    // The "*4A" cannot revive the discarded line; only a line end clears discarding.
    EXPECT_EQ(frame_nmea_bytes(framer, "*4A"), Lines{});
    EXPECT_EQ(flush_if_complete(framer), std::nullopt);
    EXPECT_TRUE(framer.discarding);
}

TEST(Framer, OverlongLineIsDroppedWholeAndCounted) {
    NmeaFramer framer;
    // A line of exactly the cap is still accepted.
    const std::string longest(max_nmea_line_bytes, 'a');
    EXPECT_EQ(frame_nmea_bytes(framer, longest + "\n"), Lines{longest});
    EXPECT_EQ(framer.dropped, 0u);

    EXPECT_EQ(frame_nmea_bytes(framer, longest + "b" + std::string(500, 'c') + "\r\n" + fix + "\n"),
              Lines{fix});
    // The max_nmea_line_bytes buffered bytes are counted when the cap is passed. The 'b' and the
    // 500 'c' bytes read while discarding add nothing.
    EXPECT_EQ(framer.dropped, max_nmea_line_bytes);
    EXPECT_FALSE(framer.discarding);

    // The same overflow reached byte by byte, with a start character at the
    // cap and control bytes while discarding (those are still counted).
    NmeaFramer bytewise;
    const std::string input = std::string(max_nmea_line_bytes, 'x') + "$" + "\x01\x02zz" + "\n" + fix + "\n";
    Lines lines;
    for (const char c : input) {
        for (auto& line : frame_nmea_bytes(bytewise, std::string_view(&c, 1))) lines.push_back(line);
    }
    EXPECT_EQ(lines, Lines{fix});
    // The cap's buffered bytes plus the two control bytes. The '$' and "zz" read while discarding
    // add nothing, and the '$' does not end discarding.
    EXPECT_EQ(bytewise.dropped, max_nmea_line_bytes + 2);
}

TEST(Framer, BytesOutsidePrintableAsciiAreRemovedAndCounted) {
    NmeaFramer framer;
    // The explicit length 51 keeps the embedded NUL. The literal is split after \x7F so that "As"
    // is not read as more hex digits.
    const std::string dirty("!AIVDM,1,1,,A,15RT\x00gt0P\x7F" "As\xC3o;90TKcjM8h6g208CQ,0*4A\n", 51);
    EXPECT_EQ(frame_nmea_bytes(framer, dirty), Lines{position_report});
    // NUL, DEL and the byte \xC3 are removed, and what is left is exactly position_report.
    EXPECT_EQ(framer.dropped, 3u);
    EXPECT_EQ(frame_nmea_bytes(framer, "A\x7F\xC3\xA0" "B\tC\n"), Lines{"ABC"});
    // Four more bytes go: DEL, \xC3, \xA0 and the tab, which counts as a control byte. That gives
    // 7.
    EXPECT_EQ(framer.dropped, 7u);
}

TEST(Framer, ResetForgetsTheUnfinishedLineButKeepsTheDroppedCount) {
    NmeaFramer framer;
    // The \x01 is dropped and counted at once; the partial "$GPRMC,1" is what the reset forgets.
    frame_nmea_bytes(framer, "\x01$GPRMC,1");
    reset_framer(framer);
    EXPECT_TRUE(framer.buffer.empty());
    EXPECT_EQ(framer.dropped, 1u);
    EXPECT_EQ(frame_nmea_bytes(framer, fix + "\n"), Lines{fix});
}

TEST(Framer, SpanOfBytesFramesLikeText) {
    NmeaFramer framer;
    const std::vector<std::uint8_t> bytes = {'$', 'A', 'B', 0xFF, '\n'};
    // 0xFF is outside printable ASCII and dropped, the same as with the text overload.
    EXPECT_EQ(frame_nmea_bytes(framer, std::span<const std::uint8_t>(bytes)), Lines{"$AB"});
    EXPECT_EQ(framer.dropped, 1u);
}

TEST(CompleteSentence, NeedsStartStarAndTwoHexDigits) {
    struct Case {
        std::string_view bytes;
        bool complete;
    };
    const Case cases[] = {
        {"$*00", true},     {"!a*fF", true},     {"\\x*9a", true},  {"$*0", false},
        {"$A*0G", false},   {"A*00", false},     {"$A*001", false}, {"$A00", false},
        {"", false},        {"$GPGGA*", false},  {"$ *A9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_complete_sentence(c.bytes), c.complete) << c.bytes;
}

// The same bytes cut into any pieces give the same lines and the same count
// of dropped bytes: a link must not see different sentences because the
// operating system happened to split its reads differently.
struct FramedStream {
    Lines lines;
    std::uint64_t dropped = 0;
    bool operator==(const FramedStream&) const = default;
};

// Feeds the stream in pieces ending at each cut. The cuts must be ascending and end at
// stream.size(); a repeated cut feeds an empty piece.
FramedStream frame_in_pieces(const std::string& stream, const std::vector<std::size_t>& cuts) {
    NmeaFramer framer;
    FramedStream out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        for (auto& line : frame_nmea_bytes(framer, std::string_view(stream).substr(from, cut - from))) {
            out.lines.push_back(std::move(line));
        }
        from = cut;
    }
    out.dropped = framer.dropped;
    return out;
}

// Between 1 and 120 pieces are joined. "$GPGGA,,*" followed by "7D" can complete a checksum across
// pieces, and the long runs of 'z' and 'q' can push lines toward the cap.
std::string random_stream(std::mt19937& random) {
    // Pieces of real traffic, noise and overlong runs, glued without order.
    const std::vector<std::string> pieces = {
        position_report, fix, "\r\n", "\n", "\r", "$", "!", "*", "*4A", "\\s:r,c:1*5B\\",
        std::string(1, '\0'), "\x7F", "\xC3\xA9", "\xFF", "garbage text", std::string(700, 'z'),
        std::string(1030, 'q'), "$GPGGA,,*", "7D"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 120);
    std::string stream;
    for (int n = count(random); n > 0; --n) stream += pieces[pick(random)];
    return stream;
}

TEST(FramerProperty, WholeBytewiseAndRandomChunksAgree) {
    // A fixed seed makes every round reproducible.
    std::mt19937 random(20261212);
    for (int round = 0; round < 300; ++round) {
        const std::string stream = random_stream(random);
        // Framing the whole stream in one call is the reference that every other cutting must
        // equal.
        const FramedStream whole = frame_in_pieces(stream, {stream.size()});

        std::vector<std::size_t> every_byte;
        for (std::size_t i = 1; i <= stream.size(); ++i) every_byte.push_back(i);
        EXPECT_EQ(frame_in_pieces(stream, every_byte), whole) << "round " << round;

        std::vector<std::size_t> chunks;
        std::uniform_int_distribution<std::size_t> chunk(0, 90);
        // Gaps run from 0 to 90 bytes. A gap of 0 repeats a cut and feeds an empty piece, which
        // must change nothing.
        for (std::size_t at = chunk(random); at < stream.size(); at += chunk(random)) chunks.push_back(at);
        chunks.push_back(stream.size());
        EXPECT_EQ(frame_in_pieces(stream, chunks), whole) << "round " << round;

        // Whatever the input, each emitted line is nonempty, within the cap and made of printable
        // ASCII only.
        for (const auto& line : whole.lines) {
            ASSERT_FALSE(line.empty());
            ASSERT_LE(line.size(), max_nmea_line_bytes);
            for (const char c : line) ASSERT_TRUE(c >= 0x20 && c <= 0x7E);
        }
    }
}

}  // namespace
}  // namespace sondrel
