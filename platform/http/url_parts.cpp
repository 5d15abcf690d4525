/*
 * Parses addresses into UrlParts through a libcurl URL handle. set_url percent-encodes non-ASCII
 * bytes and hands the text to curl_url_set. read_parts reads back the scheme, host, port, user
 * info, path and full text, writes the lower-case host and the dropped default port back onto the
 * handle, and moves the handle into the parts as a shared pointer. parse_url and resolve_url then
 * pass through web_parts, which demands http or https and a port. parse_absolute_url lets libcurl
 * accept schemes it does not support, and checks no scheme itself.
 */
#include "http/url_parts.hpp"

#include <charconv>

#include "http/curl_handles.hpp"
#include "http/request_checks.hpp"

namespace sondrel::http {

namespace {

// Only A to Z are changed, so bytes outside ASCII in a host keep their values.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Any libcurl failure, including a part that is simply absent, becomes "invalid URL: " plus
// libcurl's text. On success the part is copied into a std::string.
Result<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(url, part, &raw, flags);
    CurlText text(raw);
    if (code != CURLUE_OK) return Error{std::string("invalid URL: ") + curl_url_strerror(code)};
    return std::string(text.get());
}

// Any error counts as absent. Flags pass through, so with CURLU_NO_DEFAULT_PORT a port equal to
// the scheme's default reads as absent.
bool has_part(CURLU* url, CURLUPart part, unsigned flags = 0) { return get_part(url, part, flags).ok(); }

// Reads back what libcurl parsed into `url`, and keeps the handle.
Result<UrlParts> read_parts(UrlHandle url) {
    UrlParts parts;
    Result<std::string> scheme = get_part(url.get(), CURLUPART_SCHEME, 0);
    if (!scheme) return std::move(scheme).take_error();
    parts.scheme = lower_ascii(std::move(*scheme));
    Result<std::string> host = get_part(url.get(), CURLUPART_HOST, 0);
    if (!host) return std::move(host).take_error();
    parts.host = lower_ascii(*host);
    // The address as a browser writes it: host in lower case, no port that
    // is the scheme's own. The handle is changed too, so the text and the
    // transfer stay one address.
    if (parts.host != *host && curl_url_set(url.get(), CURLUPART_HOST, parts.host.c_str(), 0) != CURLUE_OK) {
        return Error{"invalid URL: bad host"};
    }
    parts.names_port = has_part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
    if (!parts.names_port && has_part(url.get(), CURLUPART_PORT)) curl_url_set(url.get(), CURLUPART_PORT, nullptr, 0);
    if (Result<std::string> port = get_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        unsigned number = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), number);
        // The whole text must be a number from 1 to 65535. "0", "70000" or a number followed by
        // other bytes is refused.
        if (error != std::errc{} || end != port->data() + port->size() || number == 0 || number > 65535) {
            return Error{"invalid URL: bad port " + *port};
        }
        parts.port = static_cast<std::uint16_t>(number);
    }
    parts.has_user_info = has_part(url.get(), CURLUPART_USER) || has_part(url.get(), CURLUPART_PASSWORD);
    Result<std::string> path = get_part(url.get(), CURLUPART_PATH, 0);
    if (!path) return std::move(path).take_error();
    parts.path = std::move(*path);
    // The full text is read after the host and port were changed on the handle, so it is the
    // address the handle will fetch.
    Result<std::string> text = get_part(url.get(), CURLUPART_URL, 0);
    if (!text) return std::move(text).take_error();
    parts.text = std::move(*text);
    // The unique handle is released into a shared_ptr with the same deleter, so copies of these
    // parts share one parsed handle.
    parts.handle = std::shared_ptr<CURLU>(url.release(), UrlDeleter{});
    return parts;
}

// An error passes through unchanged. A parsed address must also be http or https and carry a
// nonzero port, or the whole parse fails.
Result<UrlParts> web_parts(Result<UrlParts> parts) {
    if (!parts) return parts;
    if (Status web = check_web_scheme(*parts); !web) return std::move(web).take_error();
    if (parts->port == 0) return Error{"invalid URL: no port"};
    return parts;
}

Status set_url(CURLU* url, std::string_view text, unsigned flags = 0) {
    // The flags decide what libcurl accepts, for example CURLU_NON_SUPPORT_SCHEME for schemes it
    // cannot fetch.
    const std::string encoded = encode_non_ascii(text);
    const CURLUcode code = curl_url_set(url, CURLUPART_URL, encoded.c_str(), flags);
    if (code != CURLUE_OK) return Error{std::string("invalid URL: ") + curl_url_strerror(code)};
    return {};
}

}  // namespace

Status check_web_scheme(const UrlParts& parts) {
    if (parts.scheme != "http" && parts.scheme != "https") {
        return Error{"invalid URL: the scheme " + parts.scheme + " is not http or https"};
    }
    return {};
}

Result<UrlParts> parse_absolute_url(std::string_view text) {
    UrlHandle url(curl_url());
    if (!url) return Error{"invalid URL: out of memory"};
    if (Status set = set_url(url.get(), text, CURLU_NON_SUPPORT_SCHEME); !set) return std::move(set).take_error();
    return read_parts(std::move(url));
}

Result<UrlParts> parse_url(std::string_view text) {
    UrlHandle url(curl_url());
    if (!url) return Error{"invalid URL: out of memory"};
    if (Status set = set_url(url.get(), text); !set) return std::move(set).take_error();
    return web_parts(read_parts(std::move(url)));
}

Result<UrlParts> resolve_url(const UrlParts& base, std::string_view location) {
    // The base handle is duplicated rather than changed, since other copies of the base share it.
    // A base without a handle is parsed again from its text.
    UrlHandle url(base.handle ? curl_url_dup(base.handle.get()) : curl_url());
    if (!url) return Error{"invalid URL: out of memory"};
    if (!base.handle) {
        if (Status set = set_url(url.get(), base.text); !set) return std::move(set).take_error();
    }
    // Setting a relative address on a handle that holds an absolute one
    // resolves it against that one.
    if (Status set = set_url(url.get(), location); !set) return std::move(set).take_error();
    return web_parts(read_parts(std::move(url)));
}

}  // namespace sondrel::http
