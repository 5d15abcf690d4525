// The maker API proxy against TLS fakes that stand for hosts on the maker's
// domain: the order of its refusals (nothing is sent for any of them), what
// is sent, how answers come back, the bound on the answer's size, and
// redirects that never carry the page's token to another host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_api/desktop_api.hpp"
#include "core_api/maker_fake.hpp"
#include "core_api/maker_service.hpp"
#include "support/loopback.hpp"

namespace sondrel {
namespace {

using nlohmann::ordered_json;
using testing::FakeAnswer;
using testing::FakeBackend;

// Fixture with two TLS fakes and one client. The client's connect-to routes send each real
// host:port to a fake. tiles answers for the subdomain on 443 and 8443 and for the bare domain.
// elsewhere answers for a foreign host and for a sibling subdomain. A test can therefore tell from
// each fake's recorded requests whether anything left the first origin.
class DesktopApi : public ::testing::Test {
protected:
    FakeBackend tiles{testing::FakeBackendOptions::with_tls({"tiles.halvoria.com", "halvoria.com"})};
    // cdn.halvoria.com is on the maker's domain but shares a fake with the foreign collector. This
    // lets the redirect test show that a sibling subdomain counts as another origin.
    FakeBackend elsewhere{testing::FakeBackendOptions::with_tls({"collector.example.net", "cdn.halvoria.com"})};
    // Each key is "host:port". Only the connection is bent, so the URLs in these tests keep their
    // real host names.
    std::unique_ptr<testing::MakerClient> maker = testing::maker_client_for({
        {"tiles.halvoria.com:443", &tiles},
        {"tiles.halvoria.com:8443", &tiles},
        {"halvoria.com:443", &tiles},
        {"collector.example.net:443", &elsewhere},
        {"cdn.halvoria.com:443", &elsewhere},
    });

    // Every call in a test uses the same client and fakes, so requests from several calls pile up
    // in one requests() list.
    Result<ordered_json> call(DesktopApiCall api_call) { return desktop_api(maker->client, api_call); }
    // Method GET with empty body, token and language, which are the three trailing {} members.
    Result<ordered_json> get(std::string url) { return call(DesktopApiCall{std::move(url), "GET", {}, {}, {}}); }
};

TEST_F(DesktopApi, RefusesInItsOrderAndSendsNothing) {
    struct Case {
        std::string url;
        std::string method;
        std::string refusal;
    };
    // The last groups use valid HTTPS domain URLs, so only the login rule or the method rule can
    // fire. "G ET" with an inner space is refused, while "  patch " is trimmed and accepted in a
    // later test. The login path is refused under another prefix and with extra segments, for GET
    // as well as POST.
    const std::vector<Case> cases = {
        // ".." anywhere comes first, even in the query of a clean path.
        {"https://tiles.halvoria.com/api/x?next=../admin", "GET", "API không thuộc Halvoria"},
        {"http://a/..", "GET", "API không thuộc Halvoria"},
        {"not an address", "GET", "URL không hợp lệ"},
        {"/api/relative", "GET", "URL không hợp lệ"},
        // A backslash: a browser would read another host than libcurl.
        {"https://collector.example.net\\@tiles.halvoria.com/x", "GET", "URL không hợp lệ"},
        {"http://tiles.halvoria.com/api/x", "GET", "Chỉ gọi HTTPS của Halvoria"},
        {"ftp://tiles.halvoria.com/api/x", "GET", "Chỉ gọi HTTPS của Halvoria"},
        {"https://evilhalvoria.com/api/x", "GET", "API không thuộc Halvoria"},
        {"https://halvoria.com.example.net/api/x", "GET", "API không thuộc Halvoria"},
        {"https://tiles.halvoria.com@collector.example.net/x", "GET", "API không thuộc Halvoria"},
        {"https://127.0.0.1/api/x", "GET", "API không thuộc Halvoria"},
        // Escaped dots are dots to a server that decodes the path.
        {"https://tiles.halvoria.com/api/%2e%2e/admin", "GET", "API không thuộc Halvoria"},
        {"https://tiles.halvoria.com/api/v2/auth/admin/login", "POST", "Đăng nhập không đi qua API chung của giao diện"},
        {"https://tiles.halvoria.com/gw/v9/auth/admin/login/extra", "GET",
         "Đăng nhập không đi qua API chung của giao diện"},
        {"https://tiles.halvoria.com/api/x", "HEAD", "Phương thức không được phép"},
        {"https://tiles.halvoria.com/api/x", "OPTIONS", "Phương thức không được phép"},
        {"https://tiles.halvoria.com/api/x", "G ET", "Phương thức không được phép"},
    };
    // The URL is streamed with each assertion so a failure names its case; ASSERT stops the loop
    // at the first URL that was not refused.
    for (const Case& c : cases) {
        const Result<ordered_json> answer = call(DesktopApiCall{c.url, c.method, {}, {}, {}});
        ASSERT_FALSE(answer) << c.url;
        EXPECT_EQ(answer.error(), c.refusal) << c.url;
    }
    // Checked once after every case, so a single request from any case fails the test.
    EXPECT_TRUE(tiles.requests().empty());
    EXPECT_TRUE(elsewhere.requests().empty());
}

// Host matching ignores case, and a non-default port is kept: the Host header carries the
// lower-case name with ":8443". The answer keeps the server's key order, "z" before "a", because
// it is an ordered_json.
TEST_F(DesktopApi, AcceptsTheDomainAndItsSubDomainsWithPortAndQuery) {
    // Registered without the query, yet the "?fmt=json" request still gets this answer, so the
    // fake matches on the path alone.
    tiles.answer("GET", "/api/tiles/3/4/5", FakeAnswer::json(200, R"({"z":1,"a":2})"));
    const auto with_port = get("https://Tiles.Halvoria.com:8443/api/tiles/3/4/5?fmt=json");
    ASSERT_TRUE(with_port) << with_port.error();
    // Five keys in this order. For a JSON body only json is filled, and text and base64 are null.
    EXPECT_EQ(with_port->dump(),
              R"({"status":200,"contentType":"application/json","json":{"z":1,"a":2},"text":null,"base64":null})");
    const auto domain = get("https://halvoria.com/api/tiles/3/4/5");
    ASSERT_TRUE(domain) << domain.error();
    EXPECT_EQ((*domain)["status"], 200);
    // Both calls reached the same fake: one through the subdomain on 8443, one through the bare
    // domain on 443.
    ASSERT_EQ(tiles.requests().size(), 2u);
    EXPECT_EQ(tiles.requests()[0].target, "/api/tiles/3/4/5?fmt=json");
    EXPECT_EQ(*tiles.requests()[0].header("Host"), "tiles.halvoria.com:8443");
    EXPECT_EQ(*tiles.requests()[0].header("User-Agent"), maker_user_agent());
}

// Method "  patch " becomes PATCH and "get" becomes GET. The token is trimmed into "Bearer
// tok-123", and the language is cut to 64 bytes. The body goes out with keys sorted, "area" before
// "name", even though the ordered_json given kept "name" first.
TEST_F(DesktopApi, SendsTheMethodTokenLanguageAndBodyAsTheyAreMeant) {
    tiles.answer("PATCH", "/api/zones/7", FakeAnswer::json(200, "{}"));
    tiles.answer("GET", "/api/me", FakeAnswer::json(200, "{}"));
    const std::string language = "vi-VN,vi;q=0.9,en-US;q=0.8,en;q=0.7,th;q=0.6,zh-CN;q=0.5,zh-TW;q=0.4,fr;q=0.3";
    // Guard that the language really exceeds the cut, otherwise the substr check below would prove
    // nothing.
    ASSERT_GT(language.size(), 64u);
    const auto patched = call(DesktopApiCall{"https://tiles.halvoria.com/api/zones/7", "  patch ",
                                             ordered_json::parse(R"({"name":"Bãi Đá","area":[1,2]})"),
                                             "  tok-123 ", language});
    ASSERT_TRUE(patched) << patched.error();
    ASSERT_TRUE(get("https://tiles.halvoria.com/api/me"));
    // A token of whitespace, a language of spaces and a null body count as absent. This call must
    // look exactly like the plain get.
    ASSERT_TRUE(call(DesktopApiCall{"https://tiles.halvoria.com/api/me", "get", nullptr, " \t ", "  "}));

    const auto requests = tiles.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(*requests[0].header("Authorization"), "Bearer tok-123");
    // The language text is ASCII, so cutting it at 64 bytes cannot split a character.
    EXPECT_EQ(*requests[0].header("Accept-Language"), language.substr(0, 64));
    EXPECT_EQ(*requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"area":[1,2],"name":"Bãi Đá"})");
    // Requests 1 and 2 are the plain get and the blank-argument call. Neither may carry the three
    // optional headers or a body.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].header("Authorization"), nullptr) << i;
        EXPECT_EQ(requests[i].header("Accept-Language"), nullptr) << i;
        EXPECT_EQ(requests[i].header("Content-Type"), nullptr) << i;
        EXPECT_TRUE(requests[i].body.empty()) << i;
    }
}

// The Content-Type and whether the bytes parse decide which field holds the body; the status does
// not. A 404 is reported as a status, not as an error.
TEST_F(DesktopApi, AnswersEveryStatusWithItsBodyInTheRightField) {
    tiles.answer("GET", "/missing", FakeAnswer::json(404, R"({"errorCode":"not_found"})"));
    // FakeAnswer::json only builds the answer here. The content_type set next is what the client
    // sees.
    FakeAnswer html = FakeAnswer::json(200, "<html>maintenance</html>");
    html.content_type = "application/problem+json";
    tiles.answer("GET", "/html-as-json", html);
    // The explicit length 10 keeps the final NUL byte. The const char* constructor alone would
    // stop at it, and the base64 expected below would not match.
    FakeAnswer binary = FakeAnswer::json(200, std::string("\x89PNG\r\n\x1a\n\xff\x00", 10));
    binary.content_type = "text/plain";
    tiles.answer("GET", "/binary", binary);
    FakeAnswer text = FakeAnswer::json(503, "Tàu đang bảo trì");
    text.content_type = "text/plain; charset=utf-8";
    tiles.answer("GET", "/text", text);
    FakeAnswer odd_type = FakeAnswer::json(200, "{}");
    odd_type.content_type = "application/json; name=\xc3\xa9";
    tiles.answer("GET", "/odd-type", odd_type);

    const auto missing = get("https://tiles.halvoria.com/missing");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ((*missing)["status"], 404);
    EXPECT_EQ((*missing)["json"], ordered_json::parse(R"({"errorCode":"not_found"})"));

    const auto html_answer = get("https://tiles.halvoria.com/html-as-json");
    ASSERT_TRUE(html_answer);
    // A JSON-family type whose body does not parse leaves all three body fields null, with no
    // fallback to text.
    EXPECT_EQ(html_answer->dump(),
              R"({"status":200,"contentType":"application/problem+json","json":null,"text":null,"base64":null})");

    const auto binary_answer = get("https://tiles.halvoria.com/binary");
    ASSERT_TRUE(binary_answer);
    EXPECT_EQ((*binary_answer)["base64"], "iVBORw0KGgr/AA==");
    // Labelled text/plain but not valid UTF-8: the bytes go to base64 and text stays null.
    EXPECT_TRUE((*binary_answer)["text"].is_null());

    const auto text_answer = get("https://tiles.halvoria.com/text");
    ASSERT_TRUE(text_answer);
    EXPECT_EQ((*text_answer)["status"], 503);
    EXPECT_EQ((*text_answer)["text"], "Tàu đang bảo trì");

    const auto odd = get("https://tiles.halvoria.com/odd-type");
    ASSERT_TRUE(odd);
    // A type with a non-ASCII parameter is reported as "application/octet-stream". The body is
    // then sorted as for a non-JSON type, so the "{}" lands in text, not json.
    EXPECT_EQ((*odd)["contentType"], "application/octet-stream");
    EXPECT_TRUE((*odd)["json"].is_null());
    EXPECT_EQ((*odd)["text"], "{}");
}

// Standard alphabet with '=' padding. One byte gives two characters plus "==", two bytes give one
// '=', and three bytes give none. The last input splits into the 6-bit groups 62, 63, 62, 63,
// which must come out as '+' and '/'.
TEST(DesktopApiBase64, IsStandardAndPadded) {
    EXPECT_EQ(base64_standard(""), "");
    EXPECT_EQ(base64_standard("f"), "Zg==");
    EXPECT_EQ(base64_standard("fo"), "Zm8=");
    EXPECT_EQ(base64_standard("foo"), "Zm9v");
    EXPECT_EQ(base64_standard("\xfb\xff\xbf"), "+/+/");
}

// The bound applies to the bytes read, whether the body has an announced length or is chunked.
// Exactly kMaxDesktopApiAnswerBytes passes, and one more byte is refused.
TEST_F(DesktopApi, TwelveMebibytesPassAndOneByteMoreDoesNot) {
    FakeAnswer exact = FakeAnswer::json(200, std::string(kMaxDesktopApiAnswerBytes, 'a'));
    exact.content_type = "text/plain";
    tiles.answer("GET", "/exact", exact);
    // A copy of /exact with a single extra byte, so nothing else differs between the two.
    FakeAnswer over = exact;
    over.body.push_back('a');
    tiles.answer("GET", "/over", over);
    // The same one byte over, without a length announced in advance.
    FakeAnswer chunked_over;
    chunked_over.content_type = "text/plain";
    // Twelve 1 MiB chunks and then the one-byte chunk: 12 × 1,048,576 + 1 = 12,582,913 bytes.
    chunked_over.chunks = {std::string(1 << 20, 'a')};
    chunked_over.repeat_chunks = 12;
    chunked_over.chunks.push_back("a");
    tiles.answer("GET", "/chunked-over", chunked_over);

    const auto passed = get("https://tiles.halvoria.com/exact");
    ASSERT_TRUE(passed) << passed.error();
    // The whole body comes back in text, so the full bound survives the trip into the answer.
    EXPECT_EQ((*passed)["text"].get<std::string>().size(), kMaxDesktopApiAnswerBytes);
    for (const char* path : {"/over", "/chunked-over"}) {
        const auto refused = get(std::string("https://tiles.halvoria.com") + path);
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error(), "Phản hồi quá lớn") << path;
    }
}

// 1024 chunks of 1 MiB. The client must give up at the bound instead of draining the body, and
// chunk_bytes_sent checks this from the fake's side.
TEST_F(DesktopApi, AnEndlessAnswerIsCutOffEarly) {
    FakeAnswer endless;
    endless.content_type = "application/octet-stream";
    endless.chunks = {std::string(1 << 20, 'x')};
    endless.repeat_chunks = 1024;  // 1 GiB
    tiles.answer("GET", "/endless", endless);
    const auto refused = get("https://tiles.halvoria.com/endless");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Phản hồi quá lớn");
    // The client stops at 12 MiB; what the fake has handed to the kernel
    // by then also fills the loopback socket buffers of both ends (a few
    // MiB each), never the gigabyte.
    EXPECT_LT(tiles.chunk_bytes_sent(), std::size_t{32} << 20);
}

// Two failure points get two messages. A connection closed mid-answer means an unreadable answer.
// A refused connection means the server could not be reached.
TEST_F(DesktopApi, FailuresBeforeAndDuringTheAnswer) {
    FakeAnswer cut = FakeAnswer::json(200, std::string(4096, 'z'));
    // The 4096-byte body can never arrive whole.
    cut.close_after_bytes = 100;
    tiles.answer("GET", "/cut", cut);
    const auto cut_answer = get("https://tiles.halvoria.com/cut");
    ASSERT_FALSE(cut_answer);
    EXPECT_EQ(cut_answer.error(), "Không đọc được phản hồi");

    // Nothing listens for this name's port.
    http::ClientOptions options = maker_client_options();
    // free_port gives a port with no listener. The real name is routed to it, so the URL stays as
    // it is and only the connection fails.
    options.connect_to = {"tiles.halvoria.com:443:127.0.0.1:" + std::to_string(testing::free_port(SOCK_STREAM))};
    const auto closed = desktop_api(*http::Client::create(options),
                                    DesktopApiCall{"https://tiles.halvoria.com/api", "GET", {}, {}, {}});
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "Không kết nối được máy chủ Halvoria");
}

// A CR or LF in the token or language would start a new header line, and a bare "\n" is enough.
// The call fails with the connection message, and the empty request list shows nothing reached the
// fake.
TEST_F(DesktopApi, ATokenOrLanguageThatWouldAddAHeaderIsNeverSent) {
    tiles.answer("GET", "/api/me", FakeAnswer::json(200, "{}"));
    for (const DesktopApiCall& bad : {
             DesktopApiCall{"https://tiles.halvoria.com/api/me", "GET", {}, "tok\r\nX-Admin: 1", {}},
             DesktopApiCall{"https://tiles.halvoria.com/api/me", "GET", {}, "tok\nX", {}},
             DesktopApiCall{"https://tiles.halvoria.com/api/me", "GET", {}, {}, "vi\r\nCookie: a=b"},
         }) {
        const auto refused = call(bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Không kết nối được máy chủ Halvoria");
    }
    EXPECT_TRUE(tiles.requests().empty());
}

TEST_F(DesktopApi, RedirectsStayOnTheFirstOrigin) {
    // The relative Location resolves against the first origin. The fake matches "/b" without its
    // query.
    tiles.answer("GET", "/a", testing::redirect_to(302, "/b?x=1"));
    tiles.answer("GET", "/b", FakeAnswer::json(200, R"({"at":"b"})"));
    tiles.answer("GET", "/away", testing::redirect_to(302, "https://collector.example.net/steal"));
    tiles.answer("POST", "/away-keep-body",
                 testing::redirect_to(307, "https://collector.example.net/steal"));
    tiles.answer("GET", "/sibling", testing::redirect_to(301, "https://cdn.halvoria.com/t"));
    tiles.answer("GET", "/loop", testing::redirect_to(302, "/loop"));
    elsewhere.answer("GET", "/steal", FakeAnswer::json(200, "{}"));
    elsewhere.answer("POST", "/steal", FakeAnswer::json(200, "{}"));
    elsewhere.answer("GET", "/t", FakeAnswer::json(200, "{}"));

    const auto followed = call(DesktopApiCall{"https://tiles.halvoria.com/a", "GET", {}, "secret", {}});
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ((*followed)["json"]["at"], "b");
    ASSERT_EQ(tiles.requests_to("/b").size(), 1u);
    // The token is sent again on the followed hop because scheme, host and port stay the same.
    EXPECT_EQ(*tiles.requests_to("/b")[0].header("Authorization"), "Bearer secret");

    const auto away = call(DesktopApiCall{"https://tiles.halvoria.com/away", "GET", {}, "secret", {}});
    ASSERT_TRUE(away) << away.error();
    EXPECT_EQ((*away)["status"], 302);
    // A 307 would resend the POST body, here holding pwd, so stopping it also keeps that body from
    // the collector.
    const auto away_post = call(DesktopApiCall{"https://tiles.halvoria.com/away-keep-body", "POST",
                                               ordered_json{{"pwd", "x"}}, "secret", {}});
    ASSERT_TRUE(away_post);
    EXPECT_EQ((*away_post)["status"], 307);
    const auto sibling = call(DesktopApiCall{"https://tiles.halvoria.com/sibling", "GET", {}, "secret", {}});
    ASSERT_TRUE(sibling);
    EXPECT_EQ((*sibling)["status"], 301);
    // Checked after all three cross-origin cases: a hop by any of them would show up here.
    EXPECT_TRUE(elsewhere.requests().empty());

    // The eleventh redirect is not followed: its 302 is the answer.
    const auto loop = get("https://tiles.halvoria.com/loop");
    ASSERT_TRUE(loop);
    EXPECT_EQ((*loop)["status"], 302);
    // Eleven requests: the first one plus ten followed redirects.
    EXPECT_EQ(tiles.requests_to("/loop").size(), 11u);
}

}  // namespace
}  // namespace sondrel
