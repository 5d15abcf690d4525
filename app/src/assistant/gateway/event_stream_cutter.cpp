// The cutter keeps one buffer: the bytes from the start of the event being
// received to the end of what arrived. Complete events are taken from its
// front; the front is dropped only when the cutter has to wait, so taking
// many small events out of one piece moves no bytes.
#include "assistant/gateway/event_stream_cutter.hpp"

#include <algorithm>

#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// A separator is at most 4 bytes long, so a search that stops short of the
// end has decided every start but the last three.
constexpr std::size_t kUndecidedTail = 3;

}  // namespace

void EventStreamCutter::append(std::string_view piece) {
    buffer_.append(piece);
}

std::size_t EventStreamCutter::find_separator(std::size_t from, std::size_t& length) const {
    const std::size_t size = buffer_.size();
    const char* bytes = buffer_.data();
    for (std::size_t at = from; at < size; ++at) {
        const char c = bytes[at];
        if (c == '\n') {
            if (at + 1 >= size) return std::string_view::npos;
            if (bytes[at + 1] == '\n') {
                length = 2;
                return at;
            }
        } else if (c == '\r') {
            if (at + 3 >= size) {
                // Too short to tell; "\r\n" followed by "\n" is still possible
                // only from the next byte on, which the loop reaches itself.
                if (at + 1 < size && bytes[at + 1] != '\n') continue;
                if (at + 2 < size && bytes[at + 2] != '\r') continue;
                return std::string_view::npos;
            }
            if (bytes[at + 1] == '\n' && bytes[at + 2] == '\r' && bytes[at + 3] == '\n') {
                length = 4;
                return at;
            }
        }
    }
    return std::string_view::npos;
}

void EventStreamCutter::compact() {
    if (start_ == 0) return;
    buffer_.erase(0, start_);
    scanned_ -= std::min(scanned_, start_);
    start_ = 0;
}

std::optional<StreamEvent> EventStreamCutter::next() {
    std::size_t length = 0;
    const std::size_t separator = find_separator(std::max(scanned_, start_), length);
    if (separator == std::string_view::npos) {
        const std::size_t size = buffer_.size();
        scanned_ = std::max(start_, size > kUndecidedTail ? size - kUndecidedTail : 0);
        // Bytes before the undecided tail surely belong to the event.
        if (!skipping_ && scanned_ - start_ > max_event_bytes_) skipping_ = true;
        if (skipping_) {
            // Only the undecided tail is kept: it may begin the separator.
            start_ = scanned_;
        }
        compact();
        return std::nullopt;
    }
    const std::string_view block(buffer_.data() + start_, separator - start_);
    const bool oversized = skipping_ || block.size() > max_event_bytes_;
    start_ = separator + length;
    scanned_ = start_;
    skipping_ = false;
    if (oversized) return StreamEvent{std::nullopt, true};
    return decode_event_block(block);
}

StreamEvent decode_event_block(std::string_view block) {
    std::string text = utf8_lossy(block);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());

    StreamEvent event;
    std::string_view rest(text);
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (line.starts_with("data:")) {
            const std::string_view value = trim_white_space_start(line.substr(5));
            if (event.data) {
                event.data->push_back('\n');
                event.data->append(value);
            } else {
                event.data.emplace(value);
            }
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return event;
}

}  // namespace sondrel
