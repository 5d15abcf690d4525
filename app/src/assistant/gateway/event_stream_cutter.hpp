// Cutting the AI gateway's answer stream (server-sent events) into events.
//
// The body arrives in pieces of any size: a piece may end inside an event,
// inside the "data:" of a line, between the two line breaks of a "\r\n\r\n"
// or inside a multi-byte character. An event is complete when its blank
// line has arrived, "\n\n" or "\r\n\r\n", whichever comes first; only then
// is its block decoded (invalid UTF-8 replaced by U+FFFD, every "\r"
// dropped) and its "data:" lines joined with "\n". A piece is never decoded
// on its own, so a character split between two pieces stays whole.
//
// The search for the blank line resumes where it stopped, so a large event
// arriving in small pieces is scanned once, not once per piece. An event
// larger than the size limit is not buffered at all: its bytes are dropped
// as they come until its blank line, and it counts as malformed. A gateway
// or a proxy that never sends a blank line thus cannot fill the memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// Larger events are skipped; a real one is a few kilobytes.
inline constexpr std::size_t kMaxStreamEventBytes = 8u << 20;

// One complete event.
struct StreamEvent {
    // The data lines' texts after "data:" and its leading white space,
    // joined with "\n"; none when the block had no data line or was too
    // large.
    std::optional<std::string> data;
    bool oversized = false;

    bool operator==(const StreamEvent&) const = default;
};

class EventStreamCutter {
public:
    explicit EventStreamCutter(std::size_t max_event_bytes = kMaxStreamEventBytes)
        : max_event_bytes_(max_event_bytes) {}

    // Adds a piece of the body.
    void append(std::string_view piece);

    // The next complete event, or none until more bytes arrive.
    std::optional<StreamEvent> next();

    // Bytes held for the event being received.
    std::size_t buffered() const { return buffer_.size() - start_; }

private:
    // Where the separator that starts at or after `from` begins, and its
    // length; npos when there is none yet.
    std::size_t find_separator(std::size_t from, std::size_t& length) const;
    void compact();

    std::size_t max_event_bytes_;
    std::string buffer_;
    std::size_t start_ = 0;    // first byte of the event being received
    std::size_t scanned_ = 0;  // the separator search resumes here
    bool skipping_ = false;    // inside an event over the limit
};

// Decodes one event block (the bytes before its blank line).
StreamEvent decode_event_block(std::string_view block);

}  // namespace sondrel
