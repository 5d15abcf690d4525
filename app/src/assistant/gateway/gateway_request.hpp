// One request of a turn to the AI gateway, sent and read: the access token
// is asked for anew (a refresh may have happened since the last request),
// the request goes out with the whole input, and its answer goes through
// the stream reader. A 401 is answered once per request by refreshing the
// token and sending the same body again; a second 401 is read like any
// other error answer, and tells the page that the service has ended the
// session (session_end_notice.hpp). Every way this can fail ends as a text
// for the user: signed out, the server unreachable (no connection, a time
// limit), or the HTTP client's own description after a fixed prefix.
//
// A cancel ends the request within about a second at any point, also while
// connecting or while the gateway sends nothing at all: the transfer is
// given up and the request ends cancelled with what it had received. Around
// a 401 it starts no refresh once the turn is cancelled, and never posts
// the question a second time after a cancel: not when the cancel came
// before the 401, nor while the refresh ran (a refresh under way runs to
// its end, so that the token it brings is kept).
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/gateway/gateway_stream.hpp"
#include "http/http_client.hpp"
#include "sondrel_auth/auth_state.hpp"

namespace sondrel {

struct GatewayTarget {
    std::shared_ptr<const http::Client> client;
    std::string url;  // the base URL followed by "/api/v1/ai/responses"
    std::string conversation_id;
    std::string turn_id;
    std::size_t max_event_bytes = kMaxStreamEventBytes;
};

GatewayResult exchange_with_gateway(AuthState& auth, const GatewayTarget& target, const nlohmann::json& body,
                                    StreamTurn turn);

// The text a gateway request ends with when no one is signed in.
std::string sign_in_text(UiLanguage language);

}  // namespace sondrel
