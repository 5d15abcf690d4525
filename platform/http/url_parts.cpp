#include "http/url_parts.hpp"

#include <charconv>

#include "http/curl_handles.hpp"
#include "http/request_checks.hpp"

namespace sondrel::http {

namespace {

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

Result<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(url, part, &raw, flags);
    CurlText text(raw);
    if (code != CURLUE_OK) return Error{std::string("invalid URL: ") + curl_url_strerror(code)};
    return std::string(text.get());
}

// Reads back what libcurl parsed into `url`.
Result<UrlParts> read_parts(CURLU* url) {
    UrlParts parts;
    Result<std::string> scheme = get_part(url, CURLUPART_SCHEME, 0);
    if (!scheme) return std::move(scheme).take_error();
    parts.scheme = lower_ascii(std::move(*scheme));
    if (parts.scheme != "http" && parts.scheme != "https") {
        return Error{"invalid URL: the scheme " + parts.scheme + " is not http or https"};
    }
    Result<std::string> host = get_part(url, CURLUPART_HOST, 0);
    if (!host) return std::move(host).take_error();
    parts.host = lower_ascii(std::move(*host));
    Result<std::string> port = get_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port) return std::move(port).take_error();
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), number);
    if (error != std::errc{} || end != port->data() + port->size() || number == 0 || number > 65535) {
        return Error{"invalid URL: bad port " + *port};
    }
    parts.port = static_cast<std::uint16_t>(number);
    Result<std::string> text = get_part(url, CURLUPART_URL, 0);
    if (!text) return std::move(text).take_error();
    parts.text = std::move(*text);
    return parts;
}

Status set_url(CURLU* url, std::string_view text) {
    const std::string encoded = encode_non_ascii(text);
    const CURLUcode code = curl_url_set(url, CURLUPART_URL, encoded.c_str(), 0);
    if (code != CURLUE_OK) return Error{std::string("invalid URL: ") + curl_url_strerror(code)};
    return {};
}

}  // namespace

Result<UrlParts> parse_url(std::string_view text) {
    UrlHandle url(curl_url());
    if (!url) return Error{"invalid URL: out of memory"};
    if (Status set = set_url(url.get(), text); !set) return std::move(set).take_error();
    return read_parts(url.get());
}

Result<UrlParts> resolve_url(const UrlParts& base, std::string_view location) {
    UrlHandle url(curl_url());
    if (!url) return Error{"invalid URL: out of memory"};
    if (Status set = set_url(url.get(), base.text); !set) return std::move(set).take_error();
    // Setting a relative address on a handle that holds an absolute one
    // resolves it against that one.
    if (Status set = set_url(url.get(), location); !set) return std::move(set).take_error();
    return read_parts(url.get());
}

}  // namespace sondrel::http
