// Reading what the AI gateway reports about a request: the model, the output
// items and the token counts of a response object, and a billing refusal in
// an error object. The gateway is outside this program, so nothing it sends
// is trusted to have its documented shape: a missing key or a value of the
// wrong type gives a default (no model, zero tokens, no refusal), never an
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/gateway/gateway_call.hpp"

namespace sondrel {

// The value under `pointer` when it is a whole number of at least 0 (a
// float such as 12.0, a negative number or another type gives none).
std::optional<std::uint64_t> pointer_u64(const nlohmann::json& value, std::string_view pointer);

// The object's value under `key` when it is there and not null, else that
// of its "details" object; none when neither has one. Points into `object`.
const nlohmann::json* field_or_detail(const nlohmann::json& object, std::string_view key);

// Takes "model" (a non-empty string), "output" (an array) and "usage" (an
// object) of a response object into the call; each replaces what the call
// had, each absent or malformed one leaves it. The input tokens are net of
// the cached and cache-write tokens, never below zero.
void read_gateway_usage(GatewayCall& call, const nlohmann::json& response);

// A billing refusal: "errorCode" (or, only when that key is absent, "code")
// equal to "fish_insufficient" or "plan_feature_required", with the
// feature the plan lacks (trimmed, at most 40 characters, none when empty).
std::optional<BillingInfo> read_billing_code(const nlohmann::json& error);

}  // namespace sondrel
