// The one text the user sees when the AI gateway refuses or fails a
// request: from the HTTP status and error body of a failed answer, from an
// error event inside the stream, or from a billing refusal. Texts are in the
// interface language.
//
// A message of the server is shown only when it names no AI provider or
// model (the provider behind the gateway is never shown); a generic text
// takes its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/gateway/gateway_call.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

// True when the text, lower-cased with the full Unicode rules, contains one
// of the provider markers ("claude", "anthropic", "openai", "chatgpt",
// "gpt-", "gemini", "sonnet", "opus", "haiku", "fable").
bool mentions_ai_provider(std::string_view text);

// For a billing refusal in `error` (read_billing_code): sets the call's
// billing and gives the out-of-fish or the plan text. None otherwise, the
// call left as it was.
std::optional<std::string> billing_error_text(GatewayCall& call, const nlohmann::json& error);

// For an "error" or "response.failed" event of the stream.
std::string gateway_error_text(std::string_view code, std::string_view message, UiLanguage language);

// For a gateway answer whose status is not a success; `body` is its text. A
// body that is not JSON (or is nested too deep to read) counts as null.
std::string gateway_http_error(std::uint16_t status, std::string_view body, UiLanguage language);

}  // namespace sondrel
