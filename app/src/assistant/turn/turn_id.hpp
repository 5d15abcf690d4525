// The id of one assistant turn, sent to the AI gateway with every request
// of the turn so that the gateway can tell retries of one turn from new
// ones. The page may propose one; otherwise a request id in UUID form is
// taken as it is, and any other request id gets a made-up id in the form of
// a version-4 UUID. Nothing recomputes a made-up id: it only has to differ
// between turns, so it hashes the request id and the current time under a
// random per-thread key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assistant/turn/siphash.hpp"

namespace sondrel {

// The hashed bytes: the tag, the id's bytes and 0xFF, then the 64-bit
// little-endian 1 followed by the nanoseconds as a signed little-endian
// number, or 0 alone when the time has none that fit (`unix_nanos` absent).
std::uint64_t turn_id_hash(std::uint8_t tag, std::string_view id, SipKey key, std::optional<std::int64_t> unix_nanos);

// The same under this thread's key (drawn once from the system's random
// source; k0 goes up by one after every use) and the current UTC time.
std::uint64_t turn_id_hash(std::uint8_t tag, std::string_view id);

// A 36-character id: 8 hex digits, "-", and so on, with "-" at bytes 8, 13,
// 18 and 23 (either letter case).
bool is_uuid_text(std::string_view text);

// The two 64-bit halves written as a version-4 UUID (version nibble 4,
// variant bits 10) in lower case.
std::string version4_uuid_text(std::uint64_t hi, std::uint64_t lo);

using TurnIdHash = std::function<std::uint64_t(std::uint8_t tag, std::string_view id)>;

// The turn id of a question: the proposed one when, trimmed, it is a valid
// request id; else the request id in lower case when it is a UUID; else a
// made-up UUID from hash(1, request id) and hash(2, request id).
std::string make_turn_id(const std::optional<std::string>& proposed, std::string_view request_id,
                         const TurnIdHash& hash);
// The same with turn_id_hash under this thread's key and the current time.
std::string make_turn_id(const std::optional<std::string>& proposed, std::string_view request_id);

}  // namespace sondrel
