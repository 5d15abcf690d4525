// The saved-zone commands through the dispatcher against the fake backend:
// the list, creation (what is sent, and what is refused before sending)
// and archiving, with the zone error words in each language.
#include <gtest/gtest.h>

#include "account/account_dispatch_fixture.hpp"
#include "sondrel_zones/zone_messages.hpp"

namespace sondrel::testing {
namespace {

// Create posts to this path, and archive deletes at this path plus the id.
constexpr const char* kZones = "/api/v1/fishing-zones";

using Zones = AccountDispatch;

// Builds a JSON array of count points [i,1]; points(2) gives [[0,1],[1,1]], since the first
// element opens with [ and each later one with ,[.
std::string points(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? ",[" : "[") + std::to_string(i) + ",1]";
    return text + "]";
}

// Listing while signed out answers ok with an empty list and signedIn false, and sends nothing.
TEST_F(Zones, ListWhenSignedOutIsNoError) {
    const PageAnswer answer = call("sondrel_zones_list");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, R"({"signedIn":false,"zones":[]})");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(Zones, ListPassesTheZonesOnAndAcceptsOnly200) {
    sign_in(3600);
    struct Case {
        int status;
        const char* body;
        bool ok;
        const char* answer;
    };
    // A result array is passed on with object keys in byte order and non-object items such as 7
    // kept; any other result, or a non-JSON body, gives an empty list.
    const Case cases[] = {
        {200, R"({"result":[{"id":"z1","name":"Bãi Cạn","coordinates":[[109,12]]},7]})", true,
         R"({"signedIn":true,"zones":[{"coordinates":[[109,12]],"id":"z1","name":"Bãi Cạn"},7]})"},
        {200, R"({"result":{"id":"z1"}})", true, R"({"signedIn":true,"zones":[]})"},
        {200, "<html>", true, R"({"signedIn":true,"zones":[]})"},
        {201, R"({"result":[]})", false, R"("Sondrel server error 201")"},
        {409, R"({"errorCode":"zone_limit_reached"})", false,
         R"("This account already has the maximum number of zones. Remove one, then save again.")"},
        {500, "", false, R"("Sondrel server error 500")"},
        {500, R"({"errorCode":"other","message":"disk full"})", false, R"("disk full")"},
        {500, R"({"errorCode":5,"message":""})", false, R"("Sondrel server error 500")"},
    };
    for (const Case& c : cases) {
        backend.answer("GET", kZones, FakeAnswer::json(c.status, c.body));
        const PageAnswer answer = call("sondrel_zones_list", R"({"language":"en"})");
        // Only 200 lists. A failure shows the code's text, else the server's non-empty message,
        // else the label with the status.
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.value, c.answer) << c.status << ' ' << c.body;
    }
    // The list carries the signed-in session's access token as a bearer token.
    EXPECT_EQ(*backend.requests_to(kZones).at(0).header("Authorization"), "Bearer access-1");
}

TEST_F(Zones, UnreachableBackendIsAnError) {
    // sign_in(0) leaves a token that must be refreshed before use; the refresh fails with 502, so
    // no zone request is ever made.
    sign_in(0);
    backend.answer("POST", "/api/v1/auth/refresh", FakeAnswer::json(502, ""));
    EXPECT_EQ(call("sondrel_zones_list", R"({"language":"vi"})").value,
              R"("Không kết nối được máy chủ Sondrel. Kiểm tra mạng (Internet/VSAT) rồi thử lại.")");
    EXPECT_EQ(call("sondrel_zone_archive", R"({"id":"z1","language":"zh-CN"})").value,
              R"("连不上 Sondrel 服务器。请检查网络（互联网/VSAT）后再试。")");
    EXPECT_TRUE(backend.requests_to(kZones).empty());
}

TEST_F(Zones, CreateSendsOnlyTheKeysTheBackendTakes) {
    sign_in(3600);
    backend.answer("POST", kZones, FakeAnswer::json(201, R"({"result":{"id":"z9","name":"Gò"}})"));
    // A 204-character name with blanks around it: trimmed, it is 200 letters, and it is cut to 128
    // in the body.
    const std::string name = "  " + std::string(200, 'a') + "  ";
    const PageAnswer answer = call(
        "sondrel_zone_create",
        R"({"zone":{"name":")" + name +
            R"(","coordinates":[[109.5,12.25],"x",null],"metadata":{"b":1,"a":"ư"},"autoSummary":true,"id":"x","colour":"red"}})");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, R"({"id":"z9","name":"Gò"})");
    const auto sent = backend.requests_to(kZones);
    ASSERT_EQ(sent.size(), 1U);
    // Only name, coordinates, metadata and autoSummary are sent, keys in byte order. id and colour
    // are dropped, and coordinates pass unchecked, "x" and null included.
    EXPECT_EQ(sent[0].body, R"({"autoSummary":true,"coordinates":[[109.5,12.25],"x",null],"metadata":{"a":"ư","b":1},"name":")" +
                                std::string(128, 'a') + R"("})");
}

TEST_F(Zones, CreateLeavesOutWhatIsNotOfItsType) {
    sign_in(3600);
    backend.answer("POST", kZones, FakeAnswer::json(200, R"({"result":null})"));
    // Fields of the wrong type are left out rather than refused, and a name that is missing or not
    // a string is sent as an empty string.
    for (const char* zone : {R"({"name":12,"coordinates":[],"metadata":[1],"autoSummary":"yes"})",
                             R"({"coordinates":[]})"}) {
        const PageAnswer answer = call("sondrel_zone_create", std::string(R"({"zone":)") + zone + "}");
        EXPECT_TRUE(answer.ok) << answer.value;
        // A null result is passed back as null.
        EXPECT_EQ(answer.value, "null");
    }
    for (const auto& sent : backend.requests_to(kZones)) EXPECT_EQ(sent.body, R"({"coordinates":[],"name":""})");
}

TEST_F(Zones, CreateBoundsArePointsAndMetadataBytes) {
    sign_in(3600);
    backend.answer("POST", kZones, FakeAnswer::json(200, R"({"result":{"id":"z"}})"));
    // {"k":"…"} is 8 bytes around the text.
    const std::string fits = R"({"k":")" + std::string(16384 - 8, 'm') + R"("})";
    const std::string over = R"({"k":")" + std::string(16385 - 8, 'm') + R"("})";
    struct Case {
        std::string zone;
        bool sent;
        const char* answer;
    };
    // 1000 points are accepted and 1001 refused. Coordinates that are not an array, or a zone that
    // is null or an array, count as missing.
    const Case cases[] = {
        {R"({"coordinates":)" + points(1000) + "}", true, R"({"id":"z"})"},
        {R"({"coordinates":)" + points(1001) + "}", false, R"("a zone has at most 1000 points")"},
        {R"({"coordinates":[],"metadata":)" + fits + "}", true, R"({"id":"z"})"},
        {R"({"coordinates":[],"metadata":)" + over + "}", false, R"("zone metadata is too large")"},
        {R"({"coordinates":{}})", false, R"("coordinates are required")"},
        {R"({"name":"x"})", false, R"("coordinates are required")"},
        {"null", false, R"("coordinates are required")"},
        {"[]", false, R"("coordinates are required")"},
    };
    // Counts the requests that should have reached the backend, so each refused case is shown to
    // send nothing.
    std::size_t expected_sent = 0;
    for (const Case& c : cases) {
        // The texts are English in every language.
        const PageAnswer answer = call("sondrel_zone_create", R"({"language":"vi","zone":)" + c.zone + "}");
        EXPECT_EQ(answer.value, c.answer) << c.zone.substr(0, 40);
        if (c.sent) ++expected_sent;
        EXPECT_EQ(backend.requests_to(kZones).size(), expected_sent) << c.zone.substr(0, 40);
    }
}

TEST_F(Zones, CreateAnswers) {
    sign_in(3600);
    struct Case {
        int status;
        const char* body;
        const char* language;
        const char* answer;
    };
    const Case cases[] = {
        {202, R"({"result":[1,2]})", "en", "[1,2]"},
        {200, R"({"id":"z"})", "en", R"("unexpected zone answer")"},
        {200, "", "th", R"("unexpected zone answer")"},
        {422, R"({"errorCode":"polygon_not_closed"})", "en",
         R"("The zone is not valid: it needs at least 3 points and must be closed.")"},
        {422, R"({"errorCode":"polygon_too_few_points"})", "vi",
         R"("Vùng chưa hợp lệ: cần ít nhất 3 điểm và khép kín.")"},
        {403, R"({"errorCode":"outside_allowed_area"})", "th",
         R"("เขตนี้อยู่นอกพื้นที่ทะเลของบัญชีคุณ วาดเขตใหม่ภายในพื้นที่ทะเลของคุณ")"},
        {403, R"({"errorCode":"password_change_required"})", "en",
         R"("Change your password first (open AI Assistant connection).")"},
        {500, "", "vi", R"("Máy chủ Sondrel trả lỗi 500")"},
        {502, "", "zh-CN", R"("Sondrel 服务器报错 502")"},
        {502, "", "zh-HK", R"("Sondrel 伺服器報錯 502")"},
        {504, "", "th", R"("เซิร์ฟเวอร์ Sondrel แจ้งข้อผิดพลาด 504")"},
    };
    // Any of these 2xx answers with a result passes it on, 202 included; a 200 without the wrapper
    // or with no body is an unexpected answer. Server labels follow the language, and zh-HK gets
    // the traditional script.
    for (const Case& c : cases) {
        backend.answer("POST", kZones, FakeAnswer::json(c.status, c.body));
        const PageAnswer answer =
            call("sondrel_zone_create", std::string(R"({"zone":{"coordinates":[]},"language":")") + c.language + "\"}");
        EXPECT_EQ(answer.value, c.answer) << c.status << ' ' << c.body;
    }
}

TEST_F(Zones, SignedOutCreateAndArchiveAreErrors) {
    // Both signed-out answers are errors; archive without a language answers in Vietnamese.
    EXPECT_EQ(call("sondrel_zone_create", R"({"zone":{"coordinates":[]},"language":"en"})").value,
              R"("Sign in to your Sondrel account to use saved fishing zones.")");
    EXPECT_EQ(call("sondrel_zone_archive", R"({"id":"abc"})").value,
              R"("Đăng nhập tài khoản Sondrel để dùng vùng đánh bắt đã lưu.")");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(Zones, ArchiveChecksTheIdBeforeSending) {
    sign_in(3600);
    // A 40-character id of letters, digits, hyphen and underscore is the longest accepted.
    backend.answer("DELETE", "/api/v1/fishing-zones/aB-0_" + std::string(35, 'z'), FakeAnswer::json(204, ""));
    const std::string forty = "aB-0_" + std::string(35, 'z');
    const PageAnswer sent = call("sondrel_zone_archive", R"({"id":")" + forty + R"("})");
    EXPECT_TRUE(sent.ok);
    EXPECT_EQ(sent.value, "true");
    // Ids with a space, 41 characters, empty, non-ASCII, path characters or query characters are
    // refused before sending.
    for (const std::string& id : {std::string("a b"), std::string(41, 'a'), std::string(""), std::string("zoné"),
                                  std::string("../me"), std::string("z?x=1")}) {
        EXPECT_EQ(call("sondrel_zone_archive", R"({"id":)" + nlohmann::json(id).dump() + R"(,"language":"en"})").value,
                  R"("Invalid zone id.")")
            << id;
    }
    EXPECT_EQ(call("sondrel_zone_archive", R"({"id":"a b","language":"zh-TW"})").value, R"("漁區編號無效。")");
    EXPECT_EQ(call("sondrel_zone_archive", R"({"id":"a b","language":"th"})").value, R"("รหัสเขตไม่ถูกต้อง")");
    // Only the valid id reached the backend.
    EXPECT_EQ(backend.requests().size(), 1U);
}

TEST_F(Zones, ArchiveAnswers) {
    sign_in(3600);
    struct Case {
        int status;
        const char* body;
        const char* answer;
    };
    // Success ignores the body: 200 with non-JSON and 204 both give true, while a redirect is a
    // server error.
    const Case cases[] = {
        {200, "not json", "true"},
        {204, "", "true"},
        {404, R"({"errorCode":"zone_not_found"})", R"("This zone was not found (it may have been removed).")"},
        {400, R"({"errorCode":"polygon_too_large"})", R"("The zone is larger than allowed. Draw a smaller zone.")"},
        {302, "", R"("Sondrel server error 302")"},
    };
    for (const Case& c : cases) {
        backend.answer("DELETE", "/api/v1/fishing-zones/z1", FakeAnswer::json(c.status, c.body));
        EXPECT_EQ(call("sondrel_zone_archive", R"({"id":"z1","language":"en"})").value, c.answer) << c.status;
    }
}

TEST_F(Zones, ArgumentsAreCheckedBeforeTheBodyRuns) {
    sign_in(3600);
    // Argument decoding fails before the signed-in command body runs, so no request goes out.
    EXPECT_EQ(call("sondrel_zone_create", "{}").value,
              R"("invalid args `zone` for command `sondrel_zone_create`: command sondrel_zone_create missing required key zone")");
    EXPECT_EQ(call("sondrel_zone_archive", R"({"id":5})").value,
              R"("invalid args `id` for command `sondrel_zone_archive`: invalid type: integer `5`, expected a string")");
    EXPECT_TRUE(backend.requests().empty());
}

TEST(ZoneMessages, NonObjectBodiesGoStraightToTheLabel) {
    // A body that is not an object gives the label even when it holds a known code, and codes
    // match case-sensitively.
    for (const char* body : {R"("zone_not_found")", R"(["zone_not_found"])", "null", "3"}) {
        EXPECT_EQ(zone_error_message(418, nlohmann::json::parse(body), UiLanguage::english),
                  "Sondrel server error 418")
            << body;
    }
    EXPECT_EQ(zone_error_message(404, {{"errorCode", "ZONE_NOT_FOUND"}}, UiLanguage::english),
              "Sondrel server error 404");
}

// The zone texts have no Chinese rows: Chinese shows them in English, while
// the label and the access texts that have rows are translated.
TEST(ZoneMessages, ChineseWhereTheTableHasARow) {
    // The signed-out access text also lacks Chinese rows, while Thai has its own; the unreachable
    // text is translated into traditional Chinese.
    EXPECT_EQ(zone_error_message(404, {{"errorCode", "zone_not_found"}}, UiLanguage::simplified_chinese),
              "This zone was not found (it may have been removed).");
    EXPECT_EQ(zone_error_message(503, nullptr, UiLanguage::traditional_chinese), "Sondrel 伺服器報錯 503");
    EXPECT_EQ(zones_access_message(ZonesAccess::signed_out, UiLanguage::simplified_chinese),
              "Sign in to your Sondrel account to use saved fishing zones.");
    EXPECT_EQ(zones_access_message(ZonesAccess::unreachable, UiLanguage::traditional_chinese),
              "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。");
    EXPECT_EQ(zones_access_message(ZonesAccess::signed_out, UiLanguage::thai),
              "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้เขตทำประมงที่บันทึกไว้");
}

}  // namespace
}  // namespace sondrel::testing
