/*
 * Pulls typed values out of gateway JSON without relying on its shape. pointer_u64 and
 * field_or_detail are the lookups. read_gateway_usage uses pointer_u64 to fill the call's model,
 * output and token counts, and read_billing_code uses field_or_detail to find the feature the plan
 * lacks.
 */
#include "assistant/gateway/gateway_readers.hpp"

#include <string>

#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// Counted by cut_chars on the trimmed feature text.
constexpr std::size_t kMaxFeatureChars = 40;

}  // namespace

std::optional<std::uint64_t> pointer_u64(const nlohmann::json& value, std::string_view pointer) {
    try {
        // Building the pointer throws on text that is not a valid JSON pointer, such as one
        // without a leading "/"; the catch below turns that into none.
        const nlohmann::json::json_pointer where{std::string(pointer)};
        if (!value.contains(where)) return std::nullopt;
        const nlohmann::json& found = value.at(where);
        if (found.is_number_unsigned()) return found.get<std::uint64_t>();
        // A signed integer counts only when it is 0 or above; for example, -3 gives none instead
        // of wrapping to a huge count.
        if (found.is_number_integer() && found.get<std::int64_t>() >= 0) {
            return static_cast<std::uint64_t>(found.get<std::int64_t>());
        }
    } catch (const nlohmann::json::exception&) {
        // A pointer that does not fit the value's shape finds nothing.
    }
    return std::nullopt;
}

const nlohmann::json* field_or_detail(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto own = object.find(key);
    // A null own value falls through to details, so {"feature": null, "details": {"feature": "x"}}
    // gives "x".
    if (own != object.end() && !own->is_null()) return &*own;
    const auto details = object.find("details");
    if (details == object.end() || !details->is_object()) return nullptr;
    const auto detail = details->find(key);
    if (detail != details->end() && !detail->is_null()) return &*detail;
    return nullptr;
}

void read_gateway_usage(GatewayCall& call, const nlohmann::json& response) {
    if (!response.is_object()) return;
    const auto model = response.find("model");
    if (model != response.end() && model->is_string() && !model->get_ref<const std::string&>().empty()) {
        call.model = model->get<std::string>();
    }
    const auto output = response.find("output");
    if (output != response.end() && output->is_array()) {
        // The array is copied element by element and replaces any earlier output held by the call.
        call.output = output->get<std::vector<nlohmann::json>>();
    }
    const auto usage = response.find("usage");
    if (usage == response.end() || !usage->is_object()) return;
    const std::optional<std::uint64_t> input = pointer_u64(*usage, "/input_tokens");
    const std::uint64_t cached = pointer_u64(*usage, "/input_tokens_details/cached_tokens").value_or(0);
    const std::uint64_t written = pointer_u64(*usage, "/input_tokens_details/cache_write_tokens").value_or(0);
    TokenUsage counts;
    // The sum is compared without overflowing: both terms may be anything.
    if (input && cached <= *input && written <= *input - cached) counts.input_tokens = *input - cached - written;
    counts.output_tokens = pointer_u64(*usage, "/output_tokens").value_or(0);
    counts.cache_read_tokens = cached;
    counts.cache_write_tokens = written;
    counts.thinking_tokens = pointer_u64(*usage, "/output_tokens_details/reasoning_tokens").value_or(0);
    // All counts are replaced together; a missing member becomes 0, not the call's earlier value.
    call.usage = counts;
}

std::optional<BillingInfo> read_billing_code(const nlohmann::json& error) {
    if (!error.is_object()) return std::nullopt;
    auto code = error.find("errorCode");
    // "code" is consulted only when "errorCode" is absent; a present "errorCode" that is not a
    // string gives none.
    if (code == error.end()) code = error.find("code");
    if (code == error.end() || !code->is_string()) return std::nullopt;
    const std::string& code_text = code->get_ref<const std::string&>();
    if (code_text != kFishInsufficient && code_text != kPlanFeatureRequired) return std::nullopt;

    BillingInfo billing{code_text, std::nullopt};
    const nlohmann::json* feature = field_or_detail(error, "feature");
    if (feature != nullptr && feature->is_string()) {
        const std::string_view trimmed = trim_white_space(feature->get_ref<const std::string&>());
        // Trimmed before cutting, so surrounding white space uses none of the 40 characters; an
        // all-blank feature stays none.
        if (!trimmed.empty()) billing.feature = std::string(cut_chars(trimmed, kMaxFeatureChars));
    }
    return billing;
}

}  // namespace sondrel
