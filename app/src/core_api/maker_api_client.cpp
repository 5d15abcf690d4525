/*
 * Builds the one shared client of the proxy and the sign-in from maker_client_options. The process
 * ends if the client cannot be made.
 */
#include "core_api/maker_api_client.hpp"

#include <utility>

#include "core_api/maker_service.hpp"
#include "webview/fatal_exit.hpp"

namespace sondrel {

http::ClientOptions maker_client_options() {
    http::ClientOptions options;
    options.request_timeout = std::chrono::seconds(25);
    options.user_agent = maker_user_agent();
    options.redirects.max_hops = 10;
    // A hop to another origin is not sent. The answer action makes its 3xx the response, so a
    // bearer token or replayed password stays on the first origin.
    options.redirects.check = [](const http::UrlParts& from, const http::UrlParts& to) {
        return http::HopDecision{from.same_origin(to) ? http::HopAction::follow : http::HopAction::answer, {}};
    };
    return options;
}

const std::shared_ptr<http::Client>& maker_api_client() {
    // A function-local static: the initializer runs once, and other first callers block until it
    // has finished.
    static const std::shared_ptr<http::Client> client = [] {
        Result<std::shared_ptr<http::Client>> made = http::Client::create(maker_client_options());
        if (!made) webview::fatal_exit("Halvoria HTTP client: " + made.error());
        return std::move(*made);
    }();
    return client;
}

}  // namespace sondrel
