// The answer stream's cutter: every case is fed whole, byte by byte and
// split in two at every position, and must give the same events each time.
#include "assistant/gateway/event_stream_cutter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sondrel {

// This lets gtest print events in failure messages: "oversized " when flagged, then the quoted
// data or "no data".
void PrintTo(const StreamEvent& event, std::ostream* out) {
    *out << (event.oversized ? "oversized " : "") << (event.data ? "\"" + *event.data + "\"" : "no data");
}

namespace {

using Events = std::vector<StreamEvent>;

// Shorthands for the three event forms: text, an event without any data line, and one dropped for
// exceeding the limit.
StreamEvent data(std::string text) { return StreamEvent{std::move(text), false}; }
StreamEvent no_data() { return StreamEvent{std::nullopt, false}; }
StreamEvent too_large() { return StreamEvent{std::nullopt, true}; }


// Events are pulled until next() gives none, which leaves any unfinished event in the buffer.
Events drain(EventStreamCutter& cutter) {
    Events events;
    while (auto event = cutter.next()) events.push_back(*event);
    return events;
}

// One cutter receives every piece and is drained after each, so each event surfaces as soon as its
// blank line is complete.
Events cut_in_pieces(const std::vector<std::string>& pieces, std::size_t limit = kMaxStreamEventBytes) {
    EventStreamCutter cutter(limit);
    Events events;
    for (const std::string& piece : pieces) {
        cutter.append(piece);
        Events more = drain(cutter);
        events.insert(events.end(), more.begin(), more.end());
    }
    return events;
}

// The stream fed whole, byte by byte and split in two at every position
// gives `expected` each time.
void expect_events_however_cut(const std::string& stream, const Events& expected,
                               std::size_t limit = kMaxStreamEventBytes) {
    EXPECT_EQ(cut_in_pieces({stream}, limit), expected) << "whole";
    std::vector<std::string> bytes;
    for (char c : stream) bytes.emplace_back(1, c);
    EXPECT_EQ(cut_in_pieces(bytes, limit), expected) << "byte by byte";
    // The split point runs from 0 through the full size inclusive, so an empty first piece and an
    // empty last piece are both tried.
    for (std::size_t at = 0; at <= stream.size(); ++at) {
        EXPECT_EQ(cut_in_pieces({stream.substr(0, at), stream.substr(at)}, limit), expected) << "split at " << at;
    }
}

struct CutCase {
    const char* name;
    std::string stream;
    Events events;
};

// The cases fix these rules. "data" matches case-sensitively. Spaces, tabs and Unicode white space
// after the colon are stripped. Several data lines join with "\n". Comments and other fields are
// ignored, and a block without data still yields a no-data event. A lone CR is dropped, and
// invalid UTF-8 becomes U+FFFD. An unfinished tail is held back. Four line feeds make two empty
// events.
const std::vector<CutCase>& cut_cases() {
    static const std::vector<CutCase> cases = {
        {"lf separators", "data: {\"a\":1}\n\ndata: {\"b\":2}\n\n", {data("{\"a\":1}"), data("{\"b\":2}")}},
        {"crlf separators", "data: {\"a\":1}\r\n\r\ndata: 2\r\n\r\n", {data("{\"a\":1}"), data("2")}},
        {"crlf and lf mixed", "data: 1\r\n\r\ndata: 2\n\ndata: 3\r\n\r\n", {data("1"), data("2"), data("3")}},
        {"no space, three spaces, a tab", "data:x\n\ndata:   x\n\ndata:\tx\n\n", {data("x"), data("x"), data("x")}},
        {"unicode white space after the colon", "data:\u00a0\u3000x\n\n", {data("x")}},
        {"two data lines joined", "data: {\"a\":\ndata: 1}\n\n", {data("{\"a\":\n1}")}},
        {"comment and event name beside data", ": keep-alive\nevent: delta\ndata: 5\nid: 7\n\n", {data("5")}},
        {"no data line", ": ping\n\n", {no_data()}},
        {"upper-case DATA is not data", "DATA: 1\n\n", {no_data()}},
        {"a lone cr inside a line is dropped", "data: a\rb\n\n", {data("ab")}},
        {"cr lf inside the event", "data: 1\r\ndata: 2\r\n\r\n", {data("1\n2")}},
        {"lf then crlf", "data: 1\n\r\n\r\ndata: 2\n\n", {data("1"), data("2")}},
        {"crlf then lf", "data: 1\r\n\ndata: 2\n\n", {data("1"), data("2")}},
        {"crlf then lf ends the stream", "data: 1\n\ndata: 2\r\n\n", {data("1"), data("2")}},
        {"incomplete tail is held", "data: 1\n\ndata: 2\n", {data("1")}},
        {"invalid utf-8 replaced", "data: a\xff" "b\n\n", {data("a\xef\xbf\xbd" "b")}},
        {"multi-byte characters", "data: c\xc3\xa1 ng\xe1\xbb\xab\n\n", {data("c\xc3\xa1 ng\xe1\xbb\xab")}},
        {"empty data line", "data:\n\n", {data("")}},
        {"empty stream", "", {}},
        {"blank lines only", "\n\n\n\n", {no_data(), no_data()}},
    };
    return cases;
}

TEST(EventStreamCutter, GivesTheSameEventsHoweverTheStreamIsCut) {
    for (const CutCase& test : cut_cases()) {
        SCOPED_TRACE(test.name);
        expect_events_however_cut(test.stream, test.events);
    }
}

// buffered() counts only the unfinished event: 7 bytes for "data: 3" after two complete events,
// and zero once its blank line arrives.
TEST(EventStreamCutter, HoldsOnlyTheEventBeingReceived) {
    EventStreamCutter cutter;
    cutter.append("data: 1\n\ndata: 2\n\ndata: 3");
    EXPECT_EQ(drain(cutter), (Events{data("1"), data("2")}));
    EXPECT_EQ(cutter.buffered(), std::string("data: 3").size());
    cutter.append("\n\n");
    EXPECT_EQ(drain(cutter), (Events{data("3")}));
    EXPECT_EQ(cutter.buffered(), 0u);
}

// With a 32-byte limit and 7-byte pieces, the buffer never exceeds 39 bytes. The oversized event
// gives one too_large event once its separator arrives, and the next event is read normally.
TEST(EventStreamCutter, SkipsAnOversizedEventWithoutBufferingIt) {
    const std::string big = "data: " + std::string(100, 'x');
    EventStreamCutter cutter(32);
    Events events;
    for (std::size_t at = 0; at < big.size(); at += 7) {
        cutter.append(big.substr(at, 7));
        Events more = drain(cutter);
        events.insert(events.end(), more.begin(), more.end());
        EXPECT_LE(cutter.buffered(), 32u + 7u);
    }
    cutter.append("\r\n\r\ndata: after\n\n");
    Events more = drain(cutter);
    events.insert(events.end(), more.begin(), more.end());
    EXPECT_EQ(events, (Events{too_large(), data("after")}));
}

TEST(EventStreamCutter, OversizedEventsAreFoundHoweverTheStreamIsCut) {
    const std::string stream = "data: small\n\ndata: " + std::string(60, 'y') + "\r\n\r\ndata: next\n\n";
    const Events expected{data("small"), too_large(), data("next")};
    expect_events_however_cut(stream, expected, 32);
}

// The block is exactly 32 bytes, "data: " plus 26. So the first event is kept, the 33-byte one
// with 'b' is too large, and the third is kept under every cut.
TEST(EventStreamCutter, AnEventOfExactlyTheLimitIsKeptHoweverItArrives) {
    // The separator's first bytes may arrive before its last: they are not
    // counted against the event until it is known they are not a separator.
    const std::string block = "data: " + std::string(26, 'a');
    ASSERT_EQ(block.size(), 32u);
    const std::string stream = block + "\r\n\r\n" + block + "b\r\n\r\n" + block + "\n\n";
    const Events expected{data(std::string(26, 'a')), too_large(), data(std::string(26, 'a'))};
    expect_events_however_cut(stream, expected, 32);
}

// 256 pieces of 4096 bytes never complete an event. The buffer stays within one piece, so an
// endless event's bytes are dropped as they arrive.
TEST(EventStreamCutter, AStreamThatNeverSendsABlankLineStaysBounded) {
    EventStreamCutter cutter(1024);
    const std::string piece(4096, 'z');
    for (int i = 0; i < 256; ++i) {
        cutter.append(piece);
        EXPECT_FALSE(cutter.next());
        EXPECT_LE(cutter.buffered(), 4096u);
    }
}

}  // namespace
}  // namespace sondrel
