/*
 * Builds the gateway's single HTTP client once per process, on first use, with a 15 s connect
 * limit and a 300 s request limit.
 */
#include "assistant/gateway/gateway_client.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include "webview/fatal_exit.hpp"

namespace sondrel {

const std::shared_ptr<http::Client>& gateway_client() {
    static std::once_flag built;
    static std::shared_ptr<http::Client> client;
    std::call_once(built, [] {
        http::ClientOptions options;
        options.connect_timeout = std::chrono::seconds(15);
        options.request_timeout = std::chrono::seconds(300);
        Result<std::shared_ptr<http::Client>> made = http::Client::create(std::move(options));
        // fatal_exit ends the process, so no caller ever receives an empty client.
        if (!made) webview::fatal_exit("AI gateway HTTP client: " + made.error());
        client = std::move(*made);
    });
    return client;
}

}  // namespace sondrel
