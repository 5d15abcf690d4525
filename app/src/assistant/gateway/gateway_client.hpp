// The one HTTP client of the AI gateway. A turn's answer streams for as long
// as the model works, so its whole-request limit (300 s, from sending until
// the body's end) is ten times the backend client's; connecting may take
// 15 s. No default headers and no User-Agent: each request sets its own
// (see http/http_request.hpp for the builder every caller uses).
#pragma once

#include <memory>

#include "http/http_client.hpp"

namespace sondrel {

// Built on the first call (concurrent first callers wait for the one
// construction and get the same client); if it cannot be built the process
// ends with "AI gateway HTTP client" and the error.
const std::shared_ptr<http::Client>& gateway_client();

}  // namespace sondrel
