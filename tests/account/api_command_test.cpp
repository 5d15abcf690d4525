// The page's generic backend call: the method and path rules (as tables of
// what passes and what is refused), what is sent, and the answer object,
// through the dispatcher against the fake backend.
#include <gtest/gtest.h>

#include "account/account_dispatch_fixture.hpp"
#include "sondrel_auth/api_path_rules.hpp"

namespace sondrel::testing {
namespace {

using Api = AccountDispatch;

// The one English refusal for any path the rules turn away, whatever language the call asked for.
constexpr const char* kPathRefused = R"("This Sondrel API path is not available to the app")";

// api_method trims surrounding whitespace, including a trailing no-break space, and compares
// without case. It passes only GET, POST, PUT, PATCH and DELETE, returned in upper case. Anything
// else, an empty text or a space inside the name gives no method.
TEST(ApiMethod, FiveMethodsInAnyCase) {
    struct Case {
        const char* given;
        // The expected result, or nullopt when the given text must be refused.
        std::optional<std::string> method;
    };
    const Case cases[] = {
        {"get", "GET"},       {" Patch\t", "PATCH"}, {"DELETE", "DELETE"}, {"post", "POST"}, {"pUt", "PUT"},
        {"HEAD", std::nullopt}, {"OPTIONS", std::nullopt}, {"", std::nullopt}, {"GE T", std::nullopt},
        {"get\xC2\xA0", "GET"},
    };
    for (const Case& c : cases) EXPECT_EQ(api_method(c.given), c.method) << c.given;
}

// Paths pass when they start with an allowed prefix, compared without case. A query may hold "..",
// "/" or an auth path as plain text, and escapes such as %7E or %41 in the query are left alone.
// "/api/v1/admins" passes because only whole segments are matched.
TEST(ApiPath, AcceptedPaths) {
    for (const char* path : {"/api/v1/me", "/API/V1/plans", "/api/species", "/api/species/list",
                             "/api/layers/sst?date=2024-01-01", "/api/layers", "/api/v1/authority",
                             "/api/v1/me?next=/admin", "/api/v1/me?q=%7E", "/api/v1/me?q=%41", "/api/sondrel/closures",
                             "/api/mobile-marine/fishing-zones/summary", "/api/v1//me", "/api/v1/a%20b",
                             "/api/v1/admins", "/api/v1/.well", "/api/v1/me?x=..&y=/api/v1/auth",
                             "/api/v1/zones/%C3%A1"}) {
        EXPECT_TRUE(is_allowed_api_path(path)) << path;
    }
    // 8 + 2040 = 2048 characters, the longest path accepted; one more is refused below.
    EXPECT_TRUE(is_allowed_api_path("/api/v1/" + std::string(2048 - 8, 'x')));
}

// Refused paths include a missing or doubled leading slash, auth and admin segments in any case,
// and dot segments. So are escaped dots, slashes and backslashes, fragments, ASCII or Unicode
// spaces, control characters, and prefixes that only look like an allowed one.
TEST(ApiPath, RefusedPaths) {
    for (const char* path : {
             "api/v1/me", "//api/v1/me", "", "/api/v1/auth", "/api/v1/auth/login", "/API/V1/AUTH/refresh",
             "/api/v1/auth?x=1", "/api/v1/admin/users", "/api/v1/ADMIN", "/api/v1/../auth/login", "/api/v1/./me",
             "/api/v1/%2e%2e/x", "/api/v1/a%2Fb", "/api/v1/a%5cb", "/api/v1/me?x=%2F", "/api/v1/me#x",
             "/api/v1/me?x=#", "/api/v1/a b", "/api/v1/a\tb", "/api/v1/a\xC2\xA0" "b", "/api/v1/a\xE3\x80\x80" "b",
             "/api/v1/me?q=a b", "/api/v1/a\\b", "/api/v1/a\x01", "/api/v1/a\x7f", "/api/v1/a\xC2\x85",
             "/api/speciesx", "/api/other", "/api/v2/me", "/api", "/api/v1",
             // Escapes of unreserved characters that a server decodes before
             // it routes.
             "/api/v1/%61dmin/x", "/api/%76%31/auth/login", "/API/V1/%7Eme", "/api/v1/%41UTH/login",
             "/api/v1/me%2D", "/api/v1/%5F", "/api/v1/%30"}) {
        EXPECT_FALSE(is_allowed_api_path(path)) << path;
    }
    EXPECT_FALSE(is_allowed_api_path("/api/v1/" + std::string(2049 - 8, 'x')));
}

// The method is trimmed and upper-cased, and the path is trimmed but keeps its case and query
// order. A GET drops its body. A 404 is still an ok answer, carrying the status and the parsed
// body.
TEST_F(Api, SendsThePathAsGivenAndAnswersStatusAndBody) {
    sign_in(3600);
    backend.answer("GET", "/API/V1/plans", FakeAnswer::json(404, R"({"errorCode":"not_found","message":"no"})"));
    const PageAnswer answer = call("sondrel_api", R"({"method":" get ","path":" /API/V1/plans?b=2&a=1 ","body":{"x":1}})");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, R"({"status":404,"json":{"errorCode":"not_found","message":"no"}})");
    const auto sent = backend.requests_to("/API/V1/plans");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].target, "/API/V1/plans?b=2&a=1");
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
}

// POST, PUT and PATCH send the body re-serialised as JSON, so object keys come out sorted. A null
// or missing body sends nothing, and DELETE drops it. A reply that is not JSON gives "json":null.
TEST_F(Api, BodiesGoOnlyWithPostPutAndPatch) {
    sign_in(3600);
    struct Case {
        const char* method;
        const char* body;  // the argument, or nullptr for none
        const char* sent;
    };
    const Case cases[] = {
        {"POST", R"({"b":[1,2],"a":"ơ"})", R"({"a":"ơ","b":[1,2]})"},
        {"put", "[1]", "[1]"},
        {"PATCH", "0", "0"},
        {"POST", "null", ""},
        {"POST", nullptr, ""},
        {"DELETE", R"({"a":1})", ""},
    };
    for (const Case& c : cases) {
        std::string method = c.method;
        // The fake backend matches the method exactly as sent, and the call always sends it
        // upper-cased.
        for (char& ch : method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        backend.answer(method, "/api/sondrel/x", FakeAnswer::json(200, "<html>ok</html>"));
        std::string args = std::string(R"({"method":")") + c.method + R"(","path":"/api/sondrel/x")";
        if (c.body != nullptr) args += std::string(R"(,"body":)") + c.body;
        const PageAnswer answer = call("sondrel_api", args + "}");
        EXPECT_EQ(answer.value, R"({"status":200,"json":null})") << c.method;
        const auto sent = backend.requests_to("/api/sondrel/x");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().method, method);
        EXPECT_EQ(sent.back().body, c.sent) << c.method << ' ' << (c.body ? c.body : "none");
    }
}

// The method is checked before the path, so OPTIONS with a bad path still reads "Unsupported
// method". A missing path is caught by the argument check before either rule runs.
TEST_F(Api, RefusalsAreEnglishAndSendNothing) {
    sign_in(3600);
    struct Case {
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {R"({"method":"HEAD","path":"/api/v1/me","language":"vi"})", R"("Unsupported method")"},
        {R"({"method":"OPTIONS","path":"nowhere"})", R"("Unsupported method")"},
        {R"({"method":"GET","path":"/api/v1/%61dmin/x","language":"th"})", kPathRefused},
        {R"({"method":"GET","path":"/api/v1/auth/refresh"})", kPathRefused},
        {R"({"method":"GET","path":" \u00a0"})", kPathRefused},
        {R"({"method":"GET"})",
         R"("invalid args `path` for command `sondrel_api`: command sondrel_api missing required key path")"},
    };
    for (const Case& c : cases) {
        const PageAnswer answer = call("sondrel_api", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.answer) << c.args;
    }
    EXPECT_TRUE(backend.requests().empty());
}

// Signed out, the call answers a local 401 "signed_out" and sends nothing. When the refresh fails
// with a 500, it answers a local 503 "unreachable" in the asked language, and the target is never
// requested.
TEST_F(Api, SignedOutAndUnreachableAreAnsweredLocally) {
    EXPECT_EQ(call("sondrel_api", R"({"method":"GET","path":"/api/v1/me","language":"en"})").value,
              R"({"status":401,"json":{"errorCode":"signed_out","message":"Your Sondrel session has ended. Please sign in again."}})");
    EXPECT_TRUE(backend.requests().empty());

    sign_in(0);
    backend.answer("POST", "/api/v1/auth/refresh", FakeAnswer::json(500, ""));
    EXPECT_EQ(call("sondrel_api", R"({"method":"GET","path":"/api/v1/me","language":"zh-CN"})").value,
              R"({"status":503,"json":{"errorCode":"unreachable","message":"连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。"}})");
    EXPECT_TRUE(backend.requests_to("/api/v1/me").empty());
}

// The first 401 starts one refresh and one retry with the new token. The retry's 401 becomes the
// local signed_out answer, with no third request.
TEST_F(Api, A401IsRetriedOnceAfterARefresh) {
    sign_in(3600);
    backend.answer("GET", "/api/v1/me", FakeAnswer::json(401, R"({"errorCode":"token_expired"})"));
    backend.answer("POST", "/api/v1/auth/refresh", token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    EXPECT_EQ(call("sondrel_api", R"({"method":"GET","path":"/api/v1/me","language":"vi"})").value,
              R"({"status":401,"json":{"errorCode":"signed_out","message":"Phiên đăng nhập Sondrel đã hết. Vui lòng đăng nhập lại."}})");
    const auto sent = backend.requests_to("/api/v1/me");
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(*sent[1].header("Authorization"), "Bearer access-2");
}

}  // namespace
}  // namespace sondrel::testing
