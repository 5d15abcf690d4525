// The updater against a loopback update service (cpp-httplib), over plain
// HTTP and over TLS with a certificate the test makes: the requests it
// sends, downloads with and without a length, failures, redirects and the
// whole road from a check to the restart.
#include "updater/http_update_fetcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "release_archive_builder.hpp"
#include "release_signing.hpp"
#include "support/fake_backend.hpp"
#include "support/temp_dir.hpp"
#include "updater/app_bundle.hpp"
#include "updater/update_commands.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::FakeAnswer;
using testing::FakeBackend;
using testing::FakeBackendOptions;

const std::string kCheckPath = "/api/desktop/updates/linux/" + std::string(kUpdateArch) + "/0.4.8";
const std::string kReleasePath = "/releases/halvoria-sondrel-0.5.0.tar.gz";
// Large enough to arrive in several pieces.
const std::string kNewProgram(100000, 'x');

// Uses the service's CA file unless the options name another one; a failed create throws, so the
// test stops instead of holding no fetcher.
std::shared_ptr<HttpUpdateFetcher> fetcher_for(const FakeBackend& service, HttpFetcherOptions options = {}) {
    if (options.ca_file.empty()) options.ca_file = service.ca_file();
    auto fetcher = HttpUpdateFetcher::create(options);
    if (!fetcher) throw std::runtime_error(fetcher.error());
    return *fetcher;
}

// A binary download answer; tests that stream in pieces pass empty bytes and set chunks instead.
FakeAnswer archive_answer(std::string bytes) {
    FakeAnswer answer;
    answer.content_type = "application/octet-stream";
    answer.body = std::move(bytes);
    return answer;
}

// Shares one signing key across the suite; each test gets a temporary bundle, a freshly built
// archive, a loopback service, an updater pointed at it, and counters for restarts and download
// events.
class UpdateService : public ::testing::Test {
protected:
    // The key is created once for the whole suite and deleted in TearDownTestSuite.
    static void SetUpTestSuite() { signer_ = new testing::MinisignKey(); }
    static void TearDownTestSuite() { delete signer_; }

    void SetUp() override {
        fs::create_directory(bundle_);
        testing::write_file_text((bundle_ / kBundleMarkerName).string(), bundle_marker_text());
        testing::write_file_text((bundle_ / "halvoria-sondrel").string(), "old program");
        // The archive's "next/" folder holds the marker and the new program with mode 0755, the
        // same shape as the bundle it replaces.
        archive_ = testing::build_tar_gz({testing::folder_entry("next/"),
                                          testing::file_entry("next/halvoria-sondrel.bundle", bundle_marker_text()),
                                          testing::file_entry("next/halvoria-sondrel", kNewProgram, 0755)});
        use(service_);
    }

    // Can be called again mid-test to swap in a fetcher with other options; it changes only
    // updater_, so an offer already found in state_ is kept. The restart hook only counts and
    // reports success.
    void use(const FakeBackend& service, HttpFetcherOptions options = {}) {
        updater_.settings.pubkey = signer_->public_key();
        updater_.settings.current_version = "0.4.8";
        // A trailing slash is added, yet the first test shows the check request target still
        // starts with kCheckPath.
        updater_.settings.backend_base = service.base_url() + "/";
        updater_.settings.program = bundle_ / "halvoria-sondrel";
        updater_.settings.restart = [this] {
            ++restarts_;
            return Status{};
        };
        updater_.fetcher = fetcher_for(service, options);
    }

    // The offer in its platforms form, keyed by "linux-<arch>-app"; the signature covers archive_,
    // so this must be built after SetUp has made the archive.
    std::string offer_json(const FakeBackend& service, const std::string& path = kReleasePath) const {
        return ordered_json{{"version", "0.5.0"},
                            {"notes", "Better charts"},
                            {"pub_date", "2026-12-01T00:00:00Z"},
                            {"platforms",
                             {{"linux-" + std::string(kUpdateArch) + "-app",
                               {{"url", service.base_url() + path}, {"signature", signer_->sign(archive_)}}}}}}
            .dump();
    }

    // Each event is recorded as its dumped JSON text, in the order the install sends it.
    Status install() {
        return update_install(state_, updater_,
                              [this](const ordered_json& event) { events_.push_back(event.dump()); });
    }

    static testing::MinisignKey* signer_;
    testing::TempDir root_;
    const fs::path bundle_ = root_.path() / "halvoria-sondrel";
    std::string archive_;
    FakeBackend service_;
    Updater updater_;
    UpdateState state_;
    int restarts_ = 0;
    std::vector<std::string> events_;
};
testing::MinisignKey* UpdateService::signer_ = nullptr;

// One check and one install: the check's query string and headers, then the download's Accept
// header, the replaced program, one restart, and the event sequence.
TEST_F(UpdateService, ChecksDownloadsInstallsAndRestarts) {
    service_.answer("GET", kCheckPath, FakeAnswer::json(200, offer_json(service_)));
    service_.answer("GET", kReleasePath, archive_answer(archive_));

    const auto info = update_check(state_, updater_);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->dump(),
              R"({"currentVersion":"0.4.8","version":"0.5.0","notes":"Better charts","pubDate":"2026-12-01T00:00:00Z","forceUpdate":false})");
    const auto checks = service_.requests_to(kCheckPath);
    ASSERT_EQ(checks.size(), 1u);
    // The check appends bundle_type=app and channel=stable to the path.
    EXPECT_EQ(checks[0].target, kCheckPath + "?bundle_type=app&channel=stable");
    ASSERT_NE(checks[0].header("Accept"), nullptr);
    EXPECT_EQ(*checks[0].header("Accept"), "application/json");
    ASSERT_NE(checks[0].header("User-Agent"), nullptr);
    EXPECT_EQ(*checks[0].header("User-Agent"), "halvoria-sondrel-updater/0.4.8");

    const auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    const auto downloads = service_.requests_to(kReleasePath);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(*downloads[0].header("Accept"), "application/octet-stream");
    EXPECT_EQ(testing::read_file_text((bundle_ / "halvoria-sondrel").string()), kNewProgram);
    EXPECT_EQ(restarts_, 1);
    // At least started, one progress and finished.
    ASSERT_GE(events_.size(), 3u);
    EXPECT_EQ(events_.front(),
              R"({"event":"started","data":{"contentLength":)" + std::to_string(archive_.size()) + "}}");
    EXPECT_EQ(events_.back(), R"({"event":"finished"})");
    // The pieces add up to the archive.
    std::size_t received = 0;
    // Skips the first and last events and adds up chunkLength over the progress events between
    // them; the sum must equal the archive's byte count.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
        const auto event = nlohmann::json::parse(events_[i]);
        ASSERT_EQ(event["event"], "progress") << events_[i];
        received += event["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, archive_.size());
}

// An empty body with two chunks (100 bytes, then the rest) is sent without a length, so started
// reports contentLength as null.
TEST_F(UpdateService, AChunkedDownloadStartsWithoutALength) {
    service_.answer("GET", kCheckPath, FakeAnswer::json(200, offer_json(service_)));
    FakeAnswer chunked = archive_answer("");
    chunked.chunks = {archive_.substr(0, 100), archive_.substr(100)};
    service_.answer("GET", kReleasePath, chunked);
    ASSERT_TRUE(update_check(state_, updater_));
    const auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    ASSERT_GE(events_.size(), 3u);
    EXPECT_EQ(events_.front(), R"({"event":"started","data":{"contentLength":null}})");
}

// Three failing downloads in turn: a 404, an archive one byte over the cap, and a stalled stream.
// Afterwards the old program, the installing flag and the restart count must all be untouched.
TEST_F(UpdateService, DownloadFailuresInstallNothing) {
    service_.answer("GET", kCheckPath, FakeAnswer::json(200, offer_json(service_)));
    ASSERT_TRUE(update_check(state_, updater_));

    service_.answer("GET", kReleasePath, FakeAnswer::json(404, "{}"));
    // A 404 gives this exact error text, status reason included.
    EXPECT_EQ(install().error(), "Download request failed with status: 404 Not Found");

    // Larger than the cap, and stalled.
    service_.answer("GET", kReleasePath, archive_answer(archive_));
    HttpFetcherOptions capped;
    // The cap is one byte below the archive's size, so the download fails by exactly one byte.
    capped.max_archive_bytes = archive_.size() - 1;
    use(service_, capped);
    EXPECT_FALSE(install());

    FakeAnswer stalled = archive_answer("");
    stalled.chunks = {archive_.substr(0, 100), archive_.substr(100)};
    // The 3000 ms pause between chunks exceeds the one-second stall limit set below.
    stalled.pause_between_chunks = std::chrono::milliseconds(3000);
    service_.answer("GET", kReleasePath, stalled);
    HttpFetcherOptions impatient;
    impatient.download_stall = std::chrono::seconds(1);
    use(service_, impatient);
    EXPECT_FALSE(install());

    EXPECT_EQ(testing::read_file_text((bundle_ / "halvoria-sondrel").string()), "old program");
    EXPECT_FALSE(state_.installing);
    EXPECT_EQ(restarts_, 0);
}

// A relative Location on the same service is followed, and an absolute plain-HTTP one elsewhere is
// refused with the https text.
TEST_F(UpdateService, FollowsRedirectsOnlyToAddressesItMayFetch) {
    FakeAnswer moved = FakeAnswer::json(302, "");
    moved.headers = {{"Location", "/moved-check"}};
    service_.answer("GET", kCheckPath, moved);
    service_.answer("GET", "/moved-check", FakeAnswer::json(200, offer_json(service_)));
    const auto followed = update_check(state_, updater_);
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ((*followed)["version"], "0.5.0");

    // Answering the same path again replaces its earlier answer, so the check now gets the new
    // redirect.
    moved.headers = {{"Location", "http://updates.example/check"}};
    service_.answer("GET", kCheckPath, moved);
    const auto refused = update_check(state_, updater_);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("updates are fetched only over https"), std::string::npos) << refused.error();
}

// The same rule for the download: a plain-HTTP redirect is refused and leaves the program alone,
// while a relative redirect to a mirror path installs and restarts once. Both installs reuse the
// offer from the single check.
TEST_F(UpdateService, ADownloadFollowsRedirectsOnlyToAddressesItMayFetch) {
    service_.answer("GET", kCheckPath, FakeAnswer::json(200, offer_json(service_)));
    ASSERT_TRUE(update_check(state_, updater_));

    FakeAnswer moved = FakeAnswer::json(302, "");
    moved.headers = {{"Location", "http://downloads.example/release.tar.gz"}};
    service_.answer("GET", kReleasePath, moved);
    const auto refused = install();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("updates are fetched only over https"), std::string::npos) << refused.error();
    EXPECT_EQ(testing::read_file_text((bundle_ / "halvoria-sondrel").string()), "old program");

    moved.headers = {{"Location", "/mirror/release.tar.gz"}};
    service_.answer("GET", kReleasePath, moved);
    service_.answer("GET", "/mirror/release.tar.gz", archive_answer(archive_));
    const auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(testing::read_file_text((bundle_ / "halvoria-sondrel").string()), kNewProgram);
    EXPECT_EQ(restarts_, 1);
}

// 204 and an offer with the current version both answer null; a 500 fails with a fixed text,
// whatever its body says.
TEST_F(UpdateService, ServiceAnswersReachThePage) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::string expected;  // the answer's JSON, or "error: " and the text
    };
    const std::vector<Case> cases = {
        {"no update", FakeAnswer::json(204, ""), "null"},
        {"server error", FakeAnswer::json(500, R"({"version":"9.0.0"})"),
         "error: " + std::string("Could not fetch a valid release JSON from the remote")},
        {"same version", FakeAnswer::json(200, R"({"version":"0.4.8","url":"https://x/a","signature":"s"})"), "null"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        service_.answer("GET", kCheckPath, test.answer);
        const auto info = update_check(state_, updater_);
        // Folds success and failure into one string, so each case states either the JSON or
        // "error: " plus the text.
        EXPECT_EQ(info ? info->dump() : "error: " + info.error(), test.expected);
    }
}

// Only checks are made, so no key or program is set. The service's CA file makes the check
// succeed, the system store makes it fail, and a redirect to plain HTTP is refused even from an
// https service.
TEST(UpdateServiceTls, TrustsTheServiceOnlyThroughItsCaFile) {
    FakeBackend service(FakeBackendOptions::with_tls());
    service.answer("GET", kCheckPath, FakeAnswer::json(204, ""));
    Updater updater;
    updater.settings.current_version = "0.4.8";
    updater.settings.backend_base = service.base_url();
    UpdateState state;

    updater.fetcher = fetcher_for(service);
    const auto trusted = update_check(state, updater);
    ASSERT_TRUE(trusted) << trusted.error();
    EXPECT_TRUE(trusted->is_null());

    // The system's trust store does not know the test's certificate.
    auto untrusting = HttpUpdateFetcher::create();
    ASSERT_TRUE(untrusting);
    updater.fetcher = *untrusting;
    EXPECT_FALSE(update_check(state, updater));

    FakeAnswer to_http = FakeAnswer::json(302, "");
    to_http.headers = {{"Location", "http://updates.example" + kCheckPath}};
    service.answer("GET", kCheckPath, to_http);
    // A fetcher that trusts the CA file again, so this failure comes from the redirect and not
    // from trust.
    updater.fetcher = fetcher_for(service);
    const auto refused = update_check(state, updater);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("updates are fetched only over https"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace sondrel::updater
