// What the assistant keeps of one request to the maker's AI gateway while
// its answer streams in: the fish charged and the balance, the output items,
// the stop reason, the model that answered, the token counts, a billing
// refusal, and the bytes not yet cut into events. The stream reader owns
// one per gateway request; the gateway readers write into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// Token counts as they reach the stored answer under meta.usage.
struct TokenUsage {
    std::uint64_t input_tokens = 0;        // "inputTokens": net of cache reads and writes
    std::uint64_t output_tokens = 0;       // "outputTokens"
    std::uint64_t cache_read_tokens = 0;   // "cacheReadTokens"
    std::uint64_t cache_write_tokens = 0;  // "cacheWriteTokens"
    std::uint64_t thinking_tokens = 0;     // "thinkingTokens": reasoning

    friend bool operator==(const TokenUsage&, const TokenUsage&) = default;
};

inline constexpr const char* kFishInsufficient = "fish_insufficient";
inline constexpr const char* kPlanFeatureRequired = "plan_feature_required";

// A billing refusal of the gateway.
struct BillingInfo {
    std::string code;                    // kFishInsufficient or kPlanFeatureRequired
    std::optional<std::string> feature;  // at most 40 characters: what the plan lacks

    friend bool operator==(const BillingInfo&, const BillingInfo&) = default;
};

struct GatewayCall {
    std::optional<double> fish_charged;  // from "x-fish-charged", then the events
    std::optional<double> fish_balance;  // from "x-fish-balance", then the events
    // Output items of "response.output_item.done" events: (index, item) in
    // arrival order.
    std::vector<std::pair<std::uint64_t, nlohmann::json>> items;
    // The "output" array of the last response object read.
    std::optional<std::vector<nlohmann::json>> output;
    std::optional<std::string> stop_reason;
    std::optional<std::string> model;
    std::optional<BillingInfo> billing;
    TokenUsage usage;
    UiLanguage language = UiLanguage::vietnamese;
    std::string buffer;  // bytes received and not yet cut into events
};

}  // namespace sondrel
