/*
 * Tests read_update_answer, which takes the service's HTTP status and body together with the
 * running version and returns an error, no update, or an UpdateRecord. update_info_json turns that
 * record into the JSON the page receives. The file also checks how the endpoint address is built
 * and filled in, the order of platform keys, which download addresses are allowed, status texts
 * and the build's release constants.
 */
#include "updater/update_answer.hpp"

#include <gtest/gtest.h>

#include "updater/fetch_address.hpp"
#include "updater/http_status_text.hpp"
#include "updater/release_info.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::updater {
namespace {

using nlohmann::json;

// For example, "linux-x86_64" when kUpdateArch is "x86_64". Answers are looked up under this key
// with "-app" appended and also without it.
const std::string kPlatform = std::string("linux-") + std::string(kUpdateArch);

// Builds a body whose only platform entry is kPlatform + "-app". extra goes between version and
// platforms, so it must be complete members ending in a comma. For example, extra
// `"notes":"Fixes",` gives {"version":"0.5.0","notes":"Fixes","platforms":{...}}.
std::string platforms_answer(const std::string& version, const std::string& extra = "") {
    return R"({"version":")" + version + R"(",)" + extra + R"("platforms":{")" + kPlatform +
           R"(-app":{"url":"https://downloads.example/app.tar.gz","signature":"c2ln"}}})";
}

// One row of the table below. A non-empty error means the call must fail with exactly that text,
// and info is then ignored.
struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    // The page's answer: null for "no update", else the UpdateInfo; empty
    // when the check fails with `error`.
    std::string info;
    std::string error;
};

TEST(UpdateAnswer, ReadsTheServiceAnswersAsThePageSeesThem) {
    const std::string no_update = "null";
    // The rows show these rules. 0.4.8-rc.1 ranks below 0.4.8, so it is not offered, while 0.4.8+2
    // ranks above it and is. Leading "v"s are dropped. Notes that are only whitespace become null,
    // and other notes are kept exactly. force_update counts only as the boolean true. A version
    // lower than the running one needs no url or signature. "name" can stand in for "version".
    // Status 404 and status 500 both give kReleaseNotFound, even when a body is present.
    const std::vector<AnswerCase> cases = {
        {"204 means no update", 204, "", no_update, ""},
        {"higher version", 200, platforms_answer("0.5.0", R"("notes":"Fixes","pub_date":"2026-01-02T03:04:05Z",)"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":"Fixes","pubDate":"2026-01-02T03:04:05Z","forceUpdate":false})",
         ""},
        {"lower version", 200, platforms_answer("0.4.7"), no_update, ""},
        {"equal version", 200, platforms_answer("0.4.8"), no_update, ""},
        {"pre-release of the running version", 200, platforms_answer("0.4.8-rc.1"), no_update, ""},
        {"pre-release of the next version", 200, platforms_answer("0.4.9-rc.1"),
         R"({"currentVersion":"0.4.8","version":"0.4.9-rc.1","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"build suffix on the running version", 200, platforms_answer("0.4.8+2"),
         R"({"currentVersion":"0.4.8","version":"0.4.8+2","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"leading v characters", 200, platforms_answer("vv0.5.0"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"blank notes", 200, platforms_answer("0.5.0", R"("notes":" \n\t\r\n ",)"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"notes with blanks around", 200, platforms_answer("0.5.0", R"("notes":"\n New charts \n",)"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":"\n New charts \n","pubDate":null,"forceUpdate":false})",
         ""},
        {"force_update as a string", 200, platforms_answer("0.5.0", R"("force_update":"yes",)"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"force_update as a boolean", 200, platforms_answer("0.5.0", R"("force_update":true,"pub_date":null,)"),
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":true})", ""},
        {"pub_date as a number", 200, platforms_answer("0.5.0", R"("pub_date":20260102,)"), "",
         "the `pub_date` field of the updater response is not a string"},
        {"no entry for this platform", 200,
         R"({"version":"0.5.0","platforms":{"darwin-aarch64":{"url":"https://x/a","signature":"s"}}})", "",
         "None of the fallback platforms [\"" + kPlatform + "-app\", \"" + kPlatform +
             "\"] were found in the response `platforms` object"},
        {"the second platform key", 200,
         R"({"version":"0.5.0","platforms":{")" + kPlatform + R"(":{"url":"https://x/a","signature":"s"}}})",
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"platform entry without a signature", 200,
         R"({"version":"0.5.0","platforms":{")" + kPlatform + R"(-app":{"url":"https://x/a"}}})", "",
         "the `signature` field was not set on the updater response for the platform `" + kPlatform + "-app`"},
        {"top-level url and signature", 200, R"({"version":"0.5.0","url":"https://x/a","signature":"s"})",
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"top-level signature missing", 200, R"({"version":"0.5.0","url":"https://x/a"})", "",
         "the `signature` field was not set on the updater response"},
        {"top-level url missing", 200, R"({"version":"0.5.0","signature":"s"})", "",
         "the `url` field was not set on the updater response"},
        {"lower version needs no download members", 200, R"({"version":"0.1.0"})", no_update, ""},
        {"name in place of version", 200, R"({"name":"0.5.0","url":"https://x/a","signature":"s"})",
         R"({"currentVersion":"0.4.8","version":"0.5.0","notes":null,"pubDate":null,"forceUpdate":false})", ""},
        {"no version at all", 200, R"({"url":"https://x/a","signature":"s"})", "",
         "the `version` field was not set on the updater response"},
        {"version that is not semantic", 200, R"({"version":"0.5","url":"https://x/a","signature":"s"})", "",
         "the version 0.5 of the updater response is invalid: the version must be MAJOR.MINOR.PATCH"},
        {"status 500", 500, R"({"version":"9.9.9"})", "", std::string(kReleaseNotFound)},
        {"status 404", 404, "", "", std::string(kReleaseNotFound)},
        {"body that is not JSON", 200, "<html>", "", "the updater response is not valid JSON"},
        {"JSON that is not an object", 200, "[]", "", "the updater response is not a JSON object"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Every row is read against the running version "0.4.8".
        const auto outcome = read_update_answer(test.status, test.body, "0.4.8");
        if (!test.error.empty()) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), test.error);
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error();
        // The outer result fails on error, and the inner optional is empty for "no update", which
        // is written as "null". Otherwise the compact dump must match the row text member for
        // member and in the same order.
        const std::string info = outcome->has_value() ? update_info_json(**outcome).dump() : "null";
        EXPECT_EQ(info, test.info);
    }
}

TEST(UpdateAnswer, KeepsTheDownloadAndTheWholeAnswer) {
    // "extra" is not part of the page's UpdateInfo, but it must still appear in service_answer,
    // which keeps the whole answer.
    const auto outcome = read_update_answer(200, platforms_answer("0.5.0", R"("extra":[1],)"), "0.4.8");
    ASSERT_TRUE(outcome && outcome->has_value());
    const UpdateRecord& record = **outcome;
    EXPECT_EQ(record.download_url, "https://downloads.example/app.tar.gz");
    EXPECT_EQ(record.signature, "c2ln");
    EXPECT_EQ(record.service_answer["extra"], json::array({1}));
}

TEST(UpdateEndpoint, BuildsTheAddressAndFillsItsPlaceholders) {
    // The three trailing slashes collapse into one before "/api/desktop/updates". The template
    // keeps the {{...}} placeholders until fill_endpoint_placeholders runs.
    const std::string endpoint = update_endpoint_template("https://api.example.org///");
    EXPECT_EQ(endpoint,
              "https://api.example.org/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"
              "?bundle_type={{bundle_type}}&channel=stable");
    // target becomes "linux", arch becomes kUpdateArch, bundle_type becomes "app", and
    // current_version is the given version.
    EXPECT_EQ(fill_endpoint_placeholders(endpoint, "0.4.8"),
              "https://api.example.org/api/desktop/updates/linux/" + std::string(kUpdateArch) +
                  "/0.4.8?bundle_type=app&channel=stable");
    // The percent-encoded form a URL writer may leave in a path, and a
    // version whose "+" must be encoded.
    EXPECT_EQ(fill_endpoint_placeholders("http://127.0.0.1/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D", "1.0.0+b 1"),
              "http://127.0.0.1/linux/1.0.0%2Bb%201");
    // The "-app" key is tried first and the bare platform key second.
    EXPECT_EQ(platform_keys()[0], kPlatform + "-app");
    EXPECT_EQ(platform_keys()[1], kPlatform);
}

TEST(FetchAddress, AllowsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* address;
        bool allowed;
    };
    for (const Case& test : std::initializer_list<Case>{
             {"https://updates.example/a.tar.gz", true},
             {"HTTPS://updates.example:8443/x", true},
             {"http://127.0.0.1:8080/x", true},
             {"http://127.8.9.1/x", true},
             {"http://[::1]:9000/x", true},
             {"http://localhost/x", true},
             {"http://updates.example/x", false},
             {"http://127.0.0.1.example/x", false},
             {"http://user@evil.example/x", false},
             {"http://evil.example?@127.0.0.1/", false},
             {"http://[::2]/x", false},
             {"ftp://127.0.0.1/x", false},
             {"file:///etc/passwd", false},
             {"https://", false},
             {"https://host:99999/", false},
             {"https://ho st/", false},
             {"not an address", false},
         }) {
        SCOPED_TRACE(test.address);
        EXPECT_EQ(check_fetch_address(test.address).ok(), test.allowed);
    }
    // The error names the refused address in full.
    EXPECT_EQ(check_fetch_address("http://updates.example/x").error(),
              "the address http://updates.example/x is refused: updates are fetched only over https");
}

// Codes with a known reason phrase get "number phrase". 299 has none, so only the number is
// returned.
TEST(HttpStatusText, IsTheNumberAndItsReasonPhrase) {
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
    EXPECT_EQ(http_status_text(299), "299");
}

TEST(ReleaseInfo, IsTheBuildsConstants) {
    EXPECT_EQ(release_info_json().dump(),
              R"({"name":"Halvoria Sondrel","version":"0.4.8","identifier":"com.halvoria.sondrel.app","channel":"stable","update":null})");
}

}  // namespace
}  // namespace sondrel::updater
