// Whether and where a request follows redirects.
//
// libcurl's own following is never used: it would send the next request
// before this layer could look at the address, and it decides by itself
// which headers travel along. Instead a 3xx answer with a Location is
// resolved against the address that gave it, handed to the policy's check,
// and only then sent, as a new request on the same client.
//
// What the layer guarantees on every hop, whatever the check says:
//   - only http and https addresses are fetched;
//   - the "Authorization" header (the bearer token) goes only to the
//     scheme, host and port of the first request;
//   - 303, and 301 or 302 after a POST, continue as GET without the body
//     (as browsers do); 307 and 308 repeat the method and the body, so a
//     check that lets a hop leave the first origin also lets the body go
//     there.
// The whole-request time limit covers all hops together.
#pragma once

#include <functional>
#include <string>

#include "http/url_parts.hpp"

namespace sondrel::http {

enum class HopAction {
    follow,  // send the request to the new address
    answer,  // do not follow; the 3xx answer is the request's answer
    refuse,  // do not follow; the request fails with `reason`
};

struct HopDecision {
    HopAction action = HopAction::answer;
    std::string reason;  // for refuse: the failure's text
};

// Called before each hop with the address that answered 3xx and the
// address it points to.
using HopCheck = std::function<HopDecision(const UrlParts& from, const UrlParts& to)>;

struct RedirectPolicy {
    // How many hops one request may take. 0 (the default) follows none: a
    // 3xx answer is returned as it came. The 3xx that would pass the limit
    // is returned as the answer.
    int max_hops = 0;
    // Decides each hop. Without a check no hop is followed.
    HopCheck check;
};

}  // namespace sondrel::http
