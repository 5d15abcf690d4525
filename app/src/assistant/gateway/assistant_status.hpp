// Whether the AI assistant can be used now, as the chat panel shows it:
// signed in, the gateway reachable, a model configured on the server, and
// no billing refusal in the way. One GET to the gateway's status endpoint,
// with a short time limit of its own; it never refreshes after a 401 and
// never changes anything. Every outcome is an AssistantStatus with the text
// to show; the command never fails once its arguments are read.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "http/http_client.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

inline constexpr std::chrono::milliseconds kStatusTimeLimit{15'000};
// A status or error answer is a few hundred bytes.
inline constexpr std::size_t kMaxStatusBody = 1u << 20;

struct AssistantStatus {
    std::string backend_url;
    bool reachable = false;
    bool signed_in = false;
    bool configured = false;
    std::optional<std::string> model;
    std::optional<std::string> provider;
    std::optional<std::string> message;
    std::optional<std::string> billing_code;
};

AssistantStatus assistant_status(AuthState& auth, UiLanguage language,
                                 const std::shared_ptr<const http::Client>& client,
                                 std::chrono::milliseconds time_limit = kStatusTimeLimit);

// The command's answer, keys in the page's order.
nlohmann::ordered_json assistant_status_json(const AssistantStatus& status);

}  // namespace sondrel
