/*
 * Implements the updater's two requests over one HTTP client. create builds the client with a
 * connect timeout, a versioned user agent, an optional certificate file and a checked redirect
 * policy. fetch_answer then reads the service's JSON answer, and download collects a release
 * archive in memory while reporting progress.
 */
#include "updater/http_update_fetcher.hpp"

#include <optional>

#include "http/http_request.hpp"
#include "product/product_identity.hpp"
#include "updater/fetch_address.hpp"
#include "updater/http_status_text.hpp"

namespace sondrel::updater {
namespace {

http::RedirectPolicy updater_redirects() {
    http::RedirectPolicy policy;
    policy.max_hops = kMaxRedirects;
    // Each hop's target goes through check_fetch_address, so a redirect to plain http on another
    // host is refused with that function's text.
    policy.check = [](const http::UrlParts& /*from*/, const http::UrlParts& to) {
        if (auto allowed = check_fetch_address(to.text); !allowed) {
            return http::HopDecision{http::HopAction::refuse, allowed.error()};
        }
        return http::HopDecision{http::HopAction::follow, {}};
    };
    return policy;
}

}  // namespace

Result<std::shared_ptr<HttpUpdateFetcher>> HttpUpdateFetcher::create(HttpFetcherOptions options) {
    http::ClientOptions client_options;
    client_options.connect_timeout = kConnectTimeout;
    client_options.user_agent = "halvoria-sondrel-updater/" + std::string(kProductVersion);
    client_options.redirects = updater_redirects();
    client_options.ca_file = options.ca_file;
    auto client = http::Client::create(std::move(client_options));
    if (!client) return std::move(client).take_error();
    // The constructor is private, so the shared pointer is built from new rather than make_shared.
    return std::shared_ptr<HttpUpdateFetcher>(new HttpUpdateFetcher(std::move(client).value(), options));
}

Result<ServiceAnswer> HttpUpdateFetcher::fetch_answer(const std::string& url) {
    http::Outcome outcome = http::new_http_request(client_, "GET", url)
                                .accept("application/json")
                                .timeout(kCheckTimeout)
                                .max_body_bytes(kMaxAnswerBytes)
                                .send();
    if (!outcome.ok()) return Error{outcome.failure().text};
    const http::Response& response = outcome.response();
    if (response.body_failure) return Error{response.body_failure->text};
    // Every status comes back with the body, and the caller judges it, unlike in download.
    return ServiceAnswer{response.status(), response.body};
}

Result<std::string> HttpUpdateFetcher::download(const std::string& url, const DownloadPiece& on_piece) {
    std::string archive;
    std::optional<std::uint64_t> content_length;
    std::optional<std::uint16_t> refused_status;
    http::Outcome outcome = http::new_http_request(client_, "GET", url)
                                .accept("application/octet-stream")
                                .max_body_bytes(max_archive_bytes_)
                                .stall_timeout(download_stall_)
                                .on_head([&](const http::ResponseHead& head) {
                                    // Any status outside 2xx is remembered and the body refused,
                                    // so an error page is never taken for an archive.
                                    if (head.status < 200 || head.status > 299) {
                                        refused_status = head.status;
                                        return false;
                                    }
                                    content_length = head.content_length();
                                    return true;
                                })
                                .on_body([&](std::string_view piece) {
                                    archive.append(piece);
                                    // The announced length, when the head carried one, goes with
                                    // each piece so the caller can show progress against it.
                                    on_piece(piece.size(), content_length);
                                    return true;
                                })
                                .send();
    // This is checked before the outcome, so a refused status is reported by its number and phrase
    // rather than by the request's failure text.
    if (refused_status) {
        return Error{"Download request failed with status: " + http_status_text(*refused_status)};
    }
    if (!outcome.ok()) return Error{outcome.failure().text};
    if (outcome.response().body_failure) return Error{outcome.response().body_failure->text};
    return archive;
}

}  // namespace sondrel::updater
