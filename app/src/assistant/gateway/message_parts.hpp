// The parts of the assistant's answer as the turn builds it: answer text,
// reasoning summary (with how long the model thought), tool calls and
// artifacts, in the order they began. The chat command owns them and stores
// them with the answer, or with the error when the turn fails, so a part is
// complete JSON at every moment.
//
// Answer pieces are appended in place to the last part of their type, so a
// streamed answer of thousands of pieces is one part; a new part begins only
// when another kind came in between. A thinking part gets its "ms" when it
// is closed: by the next text piece, tool call or artifact, or when the turn
// ends.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sondrel {

struct MessageParts {
    std::vector<nlohmann::json> parts;
    // When the thinking part still open began; none when none is open.
    std::optional<std::chrono::steady_clock::time_point> thinking_started;
};

// Appends `delta` to the last part when it is of `type` ("text" or
// "thinking"), else starts a new part. A text piece first closes a thinking
// part. An empty delta changes nothing.
void append_delta(MessageParts& parts, std::string_view type, std::string_view delta);

// Closes the open thinking part: the last part of type "thinking" gets
// "ms", the whole milliseconds from its start to `now`. Nothing happens
// when no thinking part is open.
void finish_thinking_part(MessageParts& parts,
                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Closes a thinking part, then appends {"artifact": artifact, "type": "artifact"}.
void add_artifact_part(MessageParts& parts, nlohmann::json artifact);

}  // namespace sondrel
