/*
 * Tests the checks applied to a request before sending: is_http_token for methods and header
 * names, is_header_value for values, encode_non_ascii for raw bytes in an address, and parse_url
 * and resolve_url for reading addresses and following locations against them.
 */
#include "http/request_checks.hpp"

#include <gtest/gtest.h>

#include "http/url_parts.hpp"

namespace sondrel::http {
namespace {

TEST(RequestChecks, MethodsAndHeaderNamesAreTokens) {
    EXPECT_TRUE(is_http_token("GET"));
    EXPECT_TRUE(is_http_token("x-turn-id"));
    EXPECT_FALSE(is_http_token(""));
    // A request line placed in a method fails on its spaces, slash and CR LF. A colon and
    // non-ASCII bytes are refused as well.
    EXPECT_FALSE(is_http_token("GET /other HTTP/1.1\r\nX"));
    EXPECT_FALSE(is_http_token("Bad:Name"));
    EXPECT_FALSE(is_http_token("caf\xc3\xa9"));
}

// Tab and non-ASCII bytes pass. CR, LF, NUL and DEL are refused; the NUL case is built with an
// explicit length of 3 so the byte survives.
TEST(RequestChecks, HeaderValuesRefuseControlBytesButTab) {
    EXPECT_TRUE(is_header_value("Bearer abc\tdef"));
    EXPECT_TRUE(is_header_value("caf\xc3\xa9"));
    EXPECT_FALSE(is_header_value("abc\r\nX-Injected: 1"));
    EXPECT_FALSE(is_header_value("abc\n"));
    EXPECT_FALSE(is_header_value(std::string("a\0b", 3)));
    EXPECT_FALSE(is_header_value("a\x7f"));
}

// The host's bytes stay raw and the fragment is kept, while path and query bytes become %XX. An
// address with no path is unchanged, and a relative path is encoded too.
TEST(RequestChecks, NonAsciiBytesOfPathAndQueryAreEncodedHostLeftAlone) {
    EXPECT_EQ(encode_non_ascii("https://h\xc3\xa9.example/c\xc3\xa1?q=\xe1\xba\xa1#f"),
              "https://h\xc3\xa9.example/c%C3%A1?q=%E1%BA%A1#f");
    EXPECT_EQ(encode_non_ascii("https://host.example"), "https://host.example");
    EXPECT_EQ(encode_non_ascii("/relative/\xc3\xa1"), "/relative/%C3%A1");
}

TEST(UrlParts, ReadsSchemeHostAndDefaultPort) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
    };
    // Scheme and host come out lowercased, the port defaults to 443 for https, and an IPv6 host
    // keeps its brackets.
    for (const Case& c : {Case{"https://API.Example.com/x", "https", "api.example.com", 443},
                          Case{"http://127.0.0.1:8080/a?b=c", "http", "127.0.0.1", 8080},
                          Case{"HTTP://[::1]:9/", "http", "[::1]", 9}}) {
        Result<UrlParts> parts = parse_url(c.text);
        ASSERT_TRUE(parts.ok()) << c.text << ": " << parts.error();
        EXPECT_EQ(parts->scheme, c.scheme) << c.text;
        EXPECT_EQ(parts->host, c.host) << c.text;
        EXPECT_EQ(parts->port, c.port) << c.text;
    }
}

TEST(UrlParts, RefusesWhatIsNotAnHttpAddress) {
    // Empty text, relative paths, non-HTTP schemes and an address with no host all fail with the
    // same prefix.
    for (const char* text : {"", "not a url", "/relative", "file:///etc/passwd", "ftp://host/x", "https://"}) {
        Result<UrlParts> parts = parse_url(text);
        ASSERT_FALSE(parts.ok()) << text;
        EXPECT_TRUE(parts.error().starts_with("invalid URL: ")) << parts.error();
    }
}

TEST(UrlParts, ResolvesLocationsAgainstTheAnsweringAddress) {
    Result<UrlParts> base = parse_url("https://a.example/dir/page?x=1");
    ASSERT_TRUE(base.ok());
    // "other" replaces the last path segment and drops the query. "//" keeps the scheme with a new
    // host. A file address is refused even as a location.
    EXPECT_EQ(resolve_url(*base, "other")->text, "https://a.example/dir/other");
    EXPECT_EQ(resolve_url(*base, "/root")->text, "https://a.example/root");
    EXPECT_EQ(resolve_url(*base, "//b.example/x")->host, "b.example");
    EXPECT_EQ(resolve_url(*base, "http://c.example:81/")->port, 81);
    EXPECT_FALSE(resolve_url(*base, "file:///etc/passwd").ok());
}

}  // namespace
}  // namespace sondrel::http
