// The builder, and sending: one libcurl transfer per hop on an easy handle
// borrowed from the client, with this layer's own header, body and redirect
// handling around it. The handle comes reset (or new), so every option a
// transfer needs is set here, for every hop.
#include "http/http_request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include "http/curl_handles.hpp"
#include "http/easy_pool.hpp"
#include "http/request_checks.hpp"

namespace sondrel::http {

namespace {

using Clock = std::chrono::steady_clock;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

FailureKind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return FailureKind::timeout;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_QUIC_CONNECT_ERROR:
            return FailureKind::connection;
        default:
            return FailureKind::other;
    }
}

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one hop needs and collects while libcurl runs it.
struct Hop {
    // Settings.
    const RedirectPolicy* policy = nullptr;
    int hops_taken = 0;
    const UrlParts* url = nullptr;
    std::optional<std::size_t> max_body_bytes;
    std::optional<std::chrono::seconds> stall_timeout;
    const HeadCallback* on_head = nullptr;
    const BodyCallback* on_body = nullptr;
    const StopCheck* stop_when = nullptr;

    // Results.
    ResponseHead head;
    bool head_done = false;
    std::string body;
    std::size_t body_bytes = 0;
    Clock::time_point last_arrival = Clock::now();
    std::optional<UrlParts> next;      // set when the hop is to be followed
    std::optional<Failure> refusal;    // a hop the policy refused
    std::optional<Failure> stopped;    // why a callback of ours stopped it
};

// Decides, when a 3xx's headers are complete, whether it is followed.
void decide_redirect(Hop& hop) {
    const RedirectPolicy& policy = *hop.policy;
    if (!is_redirect(hop.head.status) || hop.hops_taken >= policy.max_hops || !policy.check) return;
    const std::string* location = hop.head.find_header("Location");
    if (location == nullptr) return;
    Result<UrlParts> target = resolve_url(*hop.url, *location);
    if (!target) return;  // an unreadable Location: the 3xx is the answer
    HopDecision decision = policy.check(*hop.url, *target);
    if (decision.action == HopAction::follow) {
        hop.next = std::move(*target);
    } else if (decision.action == HopAction::refuse) {
        hop.refusal = Failure{FailureKind::other, std::move(decision.reason)};
    }
}

// Called when the final answer's headers are complete; false stops.
bool head_complete(Hop& hop) {
    hop.head_done = true;
    hop.head.url = hop.url->text;
    decide_redirect(hop);
    if (hop.refusal) return false;
    if (hop.next) return true;  // its body is read and dropped
    if (hop.max_body_bytes) {
        if (const auto announced = hop.head.content_length(); announced && *announced > *hop.max_body_bytes) {
            hop.stopped = Failure{FailureKind::too_large,
                                  "the answer is larger than " + std::to_string(*hop.max_body_bytes) + " bytes"};
            return false;
        }
    }
    if (*hop.on_head && !(*hop.on_head)(hop.head)) {
        hop.stopped = Failure{FailureKind::stopped, "the transfer was stopped"};
        return false;
    }
    return true;
}

extern "C" size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    hop.last_arrival = Clock::now();
    try {
        if (line.starts_with("HTTP/")) {
            // A new block: an interim 1xx answer is followed by the real one.
            hop.head.headers.clear();
            hop.head.status = 0;
            const std::size_t space = line.find(' ');
            if (space != std::string_view::npos && line.size() >= space + 4) {
                unsigned status = 0;
                std::from_chars(line.data() + space + 1, line.data() + space + 4, status);
                hop.head.status = static_cast<std::uint16_t>(status);
            }
            return length;
        }
        const std::string_view content = trim_spaces(line);
        if (content.empty()) {
            if (hop.head.status >= 200 && !hop.head_done && !head_complete(hop)) return 0;
            return length;
        }
        const std::size_t colon = content.find(':');
        if (colon != std::string_view::npos) {
            hop.head.headers.push_back(
                Header{std::string(content.substr(0, colon)), std::string(trim_spaces(content.substr(colon + 1)))});
        }
        return length;
    } catch (const std::exception& error) {
        hop.stopped = Failure{FailureKind::stopped, error.what()};
        return 0;
    }
}

extern "C" size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t length = size * count;
    hop.last_arrival = Clock::now();
    if (hop.next) return length;  // a redirect's body: dropped
    try {
        if (hop.max_body_bytes && length > *hop.max_body_bytes - hop.body_bytes) {
            hop.stopped = Failure{FailureKind::too_large,
                                  "the answer is larger than " + std::to_string(*hop.max_body_bytes) + " bytes"};
            return 0;
        }
        hop.body_bytes += length;
        if (*hop.on_body) {
            if (!(*hop.on_body)(std::string_view(data, length))) {
                hop.stopped = Failure{FailureKind::stopped, "the transfer was stopped"};
                return 0;
            }
        } else {
            hop.body.append(data, length);
        }
        return length;
    } catch (const std::exception& error) {
        hop.stopped = Failure{FailureKind::stopped, error.what()};
        return 0;
    }
}

// The caller's stop check, and the stall limit: libcurl calls this at
// least once a second, also while nothing arrives. Its own low-speed check
// averages over several seconds, so a stream that sent something and then
// went silent is not caught by it; the stall limit looks only at the time
// since the last byte.
extern "C" int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& hop = *static_cast<Hop*>(user);
    try {
        if (asked_to_stop(*hop.stop_when)) {
            hop.stopped = Failure{FailureKind::stopped, "the transfer was stopped"};
            return 1;
        }
    } catch (const std::exception& error) {
        hop.stopped = Failure{FailureKind::stopped, error.what()};
        return 1;
    }
    if (!hop.stall_timeout || Clock::now() - hop.last_arrival <= *hop.stall_timeout) return 0;
    hop.stopped = Failure{FailureKind::timeout,
                          "no data arrived for " + std::to_string(hop.stall_timeout->count()) + " s"};
    return 1;
}

bool append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// The method and body one hop sends.
struct Message {
    std::string method;
    const std::string* body = nullptr;
    std::string content_type;
};

}  // namespace

const std::string* ResponseHead::find_header(std::string_view name) const {
    for (const Header& header : headers) {
        if (equals_ignoring_case(header.name, name)) return &header.value;
    }
    return nullptr;
}

std::optional<std::uint64_t> ResponseHead::content_length() const {
    const std::string* text = find_header("Content-Length");
    if (text == nullptr) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

RequestBuilder::RequestBuilder(std::shared_ptr<const Client> client, std::string_view method, std::string_view url)
    : client_(std::move(client)), method_(method) {
    if (!is_http_token(method_)) fail("invalid HTTP method");
    Result<UrlParts> parsed = parse_url(url);
    if (parsed) {
        url_ = std::move(*parsed);
    } else {
        fail(parsed.error());
    }
}

RequestBuilder::RequestBuilder(std::shared_ptr<const Client> client, std::string_view method, UrlParts url)
    : client_(std::move(client)), method_(method), url_(std::move(url)) {
    if (!is_http_token(method_)) fail("invalid HTTP method");
    if (Status web = check_web_scheme(url_); !web) {
        fail(web.error());
    } else if (!url_.handle) {
        fail("invalid URL: not parsed");
    }
}

void RequestBuilder::fail(std::string text) {
    if (!error_) error_ = std::move(text);
}

RequestBuilder& RequestBuilder::bearer_auth(std::string_view token) {
    // The token is never repeated in the error: it is a secret.
    if (!is_header_value(token)) {
        fail("invalid header value for Authorization");
    } else {
        bearer_token_ = std::string(token);
    }
    return *this;
}

RequestBuilder& RequestBuilder::accept(std::string_view value) {
    has_accept_ = true;
    return header("Accept", value);
}

RequestBuilder& RequestBuilder::header(std::string_view name, std::string_view value) {
    if (!is_http_token(name)) {
        fail("invalid header name");
    } else if (!is_header_value(value)) {
        fail("invalid header value for " + std::string(name));
    } else {
        if (equals_ignoring_case(name, "Accept")) has_accept_ = true;
        headers_.push_back(Header{std::string(name), std::string(value)});
    }
    return *this;
}

RequestBuilder& RequestBuilder::json_body(const nlohmann::json& value) {
    return body(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

RequestBuilder& RequestBuilder::body(std::string bytes, std::string_view content_type) {
    if (!is_header_value(content_type)) {
        fail("invalid header value for Content-Type");
    } else {
        body_ = std::move(bytes);
        content_type_ = std::string(content_type);
    }
    return *this;
}

RequestBuilder& RequestBuilder::timeout(std::chrono::milliseconds limit) {
    timeout_ = limit;
    return *this;
}

RequestBuilder& RequestBuilder::redirects(RedirectPolicy policy) {
    redirects_ = std::move(policy);
    return *this;
}

RequestBuilder& RequestBuilder::max_body_bytes(std::size_t cap) {
    max_body_bytes_ = cap;
    return *this;
}

RequestBuilder& RequestBuilder::stall_timeout(std::chrono::seconds limit) {
    stall_timeout_ = limit;
    return *this;
}

RequestBuilder& RequestBuilder::on_head(HeadCallback callback) {
    on_head_ = std::move(callback);
    return *this;
}

RequestBuilder& RequestBuilder::on_body(BodyCallback callback) {
    on_body_ = std::move(callback);
    return *this;
}

RequestBuilder& RequestBuilder::stop_when(StopCheck check) {
    stop_when_ = std::move(check);
    return *this;
}

Outcome RequestBuilder::send() const {
    if (error_) return Failure{FailureKind::other, *error_};
    const ClientOptions& options = client_->options();
    const RedirectPolicy& policy = redirects_ ? *redirects_ : options.redirects;
    const std::chrono::milliseconds limit = timeout_ ? *timeout_ : options.request_timeout;
    const Clock::time_point deadline = Clock::now() + limit;

    Message message{method_, body_ ? &*body_ : nullptr, content_type_};
    UrlParts url = url_;
    // All hops run on one handle: a redirect to the same origin goes on
    // over the connection the 3xx came on.
    const EasyPool::Lease easy = client_->easy_pool().lend();
    if (easy.get() == nullptr) return Failure{FailureKind::other, "libcurl: could not create a request"};
    CURL* e = easy.get();
    for (int hops_taken = 0;; ++hops_taken) {
        // The hop before set pointers into its own frame.
        if (hops_taken > 0) curl_easy_reset(e);
        char error_text[CURL_ERROR_SIZE] = {};

        // Headers: the caller's, then the bearer token for the first
        // origin only, then blanks that remove libcurl's own defaults.
        HeaderList list;
        bool listed = true;
        for (const Header& header : headers_) listed = listed && append(list, header.name + ": " + header.value);
        if (bearer_token_ && url.same_origin(url_)) listed = listed && append(list, "Authorization: Bearer " + *bearer_token_);
        if (!has_accept_) listed = listed && append(list, "Accept:");
        listed = listed && append(list, "Expect:");
        listed = listed && append(list, message.body != nullptr && !message.content_type.empty()
                                            ? "Content-Type: " + message.content_type
                                            : std::string("Content-Type:"));
        HeaderList connect_to;
        for (const std::string& entry : options.connect_to) listed = listed && append(connect_to, entry);
        if (!listed) return Failure{FailureKind::other, "out of memory"};

        long remaining_ms = 0;
        if (limit.count() > 0) {
            remaining_ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (remaining_ms <= 0) {
                return Failure{FailureKind::timeout, "the request took longer than " +
                                                         std::to_string(limit.count()) + " ms"};
            }
        }

        Hop hop;
        hop.policy = &policy;
        hop.hops_taken = hops_taken;
        hop.url = &url;
        hop.max_body_bytes = max_body_bytes_;
        hop.stall_timeout = stall_timeout_;
        hop.on_head = &on_head_;
        hop.on_body = &on_body_;
        hop.stop_when = &stop_when_;

        // The transfer reads the very parse the checks looked at.
        UrlHandle hop_url(curl_url_dup(url.handle.get()));
        if (!hop_url) return Failure{FailureKind::other, "out of memory"};
        curl_easy_setopt(e, CURLOPT_SHARE, client_->share());
        curl_easy_setopt(e, CURLOPT_CURLU, hop_url.get());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A transfer given up (a stop check, a time limit) while libcurl's
        // resolver thread is still in getaddrinfo would otherwise wait for
        // that thread for as long as the name servers stay silent. Told
        // to, libcurl forgets the thread instead, and the thread frees its
        // own state when getaddrinfo returns. That is the cost: a request
        // given up during its lookup leaves that one thread behind (its
        // stack, mostly reserved and unused; the name, a mutex and one end
        // of a socket pair), never more than one per request, until
        // getaddrinfo returns. The resolver's own limits bound that wait:
        // resolv.conf's timeout x attempts x name servers, for the name
        // and at most once more for a search domain; with glibc's defaults
        // 5 s x 2 x at most 3 servers, 30 s (60 s with a search domain),
        // and at most 30 s x 5 x 3 at its caps.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&hop));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_piece);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&hop));
        if (options.connect_timeout.count() > 0) {
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
        }
        if (remaining_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, remaining_ms);
        if (stall_timeout_ || stop_when_) {
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, static_cast<void*>(&hop));
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        }
        if (options.user_agent) curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent->c_str());
        if (!options.ca_file.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        if (connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connect_to.get());

        if (message.body != nullptr) {
            if (message.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, message.method.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(message.body->size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, message.body->data());
        } else if (message.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (message.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
        } else if (message.method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, message.method.c_str());
        }

        const CURLcode code = curl_easy_perform(e);
        const auto libcurl_failure = [&] {
            return Failure{kind_of(code), error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code)};
        };

        if (hop.refusal) return std::move(*hop.refusal);
        if (!hop.head_done) {
            if (hop.stopped) return std::move(*hop.stopped);
            return code == CURLE_OK ? Failure{FailureKind::connection, "no answer"} : libcurl_failure();
        }
        if (hop.next) {
            if (hop.stopped) return std::move(*hop.stopped);  // the caller gave up during the 3xx
            // 303, and 301/302 after a POST, go on as GET without the body.
            const std::uint16_t status = hop.head.status;
            if ((status == 303 && message.method != "HEAD") ||
                ((status == 301 || status == 302) && message.method == "POST")) {
                message = Message{"GET", nullptr, {}};
            }
            url = std::move(*hop.next);
            continue;
        }
        Response response{std::move(hop.head), std::move(hop.body), std::nullopt};
        if (code != CURLE_OK) response.body_failure = hop.stopped ? std::move(*hop.stopped) : libcurl_failure();
        return response;
    }
}

RequestBuilder new_http_request(std::shared_ptr<const Client> client, std::string_view method,
                                std::string_view url) {
    return RequestBuilder(std::move(client), method, url);
}

RequestBuilder new_http_request(std::shared_ptr<const Client> client, std::string_view method, UrlParts url) {
    return RequestBuilder(std::move(client), method, std::move(url));
}

}  // namespace sondrel::http
