/*
 * Tests update_check and update_install against ScriptedService, an UpdateFetcher that returns a
 * scripted check answer and a download delivered in 4096-byte pieces. Each test starts with a
 * marked application folder holding "old program". The Updater settings hold the trusted key,
 * version 0.4.8, the backend, the program path and a restart callback that counts its calls. A
 * signed 0.5.0 archive is already offered. update_check must run first, because it stores the
 * offer in state_.pending. update_install then downloads, verifies, unpacks and restarts,
 * reporting progress events as it goes.
 */
#include "updater/update_commands.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "release_archive_builder.hpp"
#include "release_signing.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "updater/app_bundle.hpp"
#include "updater/minisign_verification.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::ArchiveEntry;
using testing::build_tar_gz;
using testing::file_entry;
using testing::folder_entry;
using testing::link_entry;
using testing::notified_within;
using testing::ready_within;
using testing::read_file_text;
using testing::write_file_text;


// Bytes that gzip cannot shrink, so that a download comes in several pieces.
std::string incompressible_program() {
    // The seed is fixed, so every call returns the same 20000 bytes, and tests compare the
    // installed program with a fresh call. The top byte of each state varies the most.
    std::string bytes(20000, '\0');
    std::uint32_t seed = 12345;
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// The update service as the commands see it: a scripted answer to the
// check and a scripted download, delivered in pieces. A download can be
// held at its first piece until the test lets it go on.
class ScriptedService : public UpdateFetcher {
public:
    // answer is returned by every check. archive is the download. states_length false reports no
    // total length. Any download_status other than 200 makes the download fail.
    ServiceAnswer answer;
    std::string archive;
    bool states_length = true;
    int download_status = 200;

    // URLs are recorded under the mutex because an installation may run on another thread (see the
    // concurrency test).
    Result<ServiceAnswer> fetch_answer(const std::string& url) override {
        const std::lock_guard lock(mutex_);
        checked_urls.push_back(url);
        return answer;
    }

    Result<std::string> download(const std::string& url, const DownloadPiece& on_piece) override {
        {
            const std::lock_guard lock(mutex_);
            downloads.push_back(url);
        }
        // A failing status returns before any piece is reported.
        if (download_status != 200) return Error{"Download request failed with status: 404 Not Found"};
        const std::optional<std::uint64_t> length =
            states_length ? std::optional<std::uint64_t>(archive.size()) : std::nullopt;
        // Pieces are kPiece bytes and the last one is shorter. For example, a 10000-byte archive
        // gives 4096, 4096 and 1808.
        for (std::size_t at = 0; at < archive.size(); at += kPiece) {
            on_piece(std::min(kPiece, archive.size() - at), length);
            // The download pauses only after the first piece, so a held installation is definitely
            // in the middle of a download.
            if (at == 0) wait_if_held();
        }
        return archive;
    }

    void hold() { held_ = true; }
    // Returns false if the download does not signal within notified_within's wait.
    bool wait_until_downloading() {
        std::unique_lock lock(mutex_);
        return notified_within(changed_, lock, [&] { return downloading_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    std::vector<std::string> checked_urls;
    std::vector<std::string> downloads;

private:
    static constexpr std::size_t kPiece = 4096;

    // Setting downloading_ and notifying wakes wait_until_downloading. If the test never releases
    // the download, the expectation fails and the download goes on instead of hanging.
    void wait_if_held() {
        std::unique_lock lock(mutex_);
        downloading_ = true;
        changed_.notify_all();
        EXPECT_TRUE(notified_within(changed_, lock, [&] { return !held_; })) << "the download waited to be let go";
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool downloading_ = false;
};

// ordered_json keeps the members in the order version, notes, platforms. Only the "-app" platform
// key is present.
std::string release_answer(const std::string& version, const std::string& url, const std::string& signature) {
    return ordered_json{{"version", version},
                        {"notes", "Better charts"},
                        {"platforms",
                         {{"linux-" + std::string(kUpdateArch) + "-app", {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// A top folder holding the marker file and an executable program (0755), the shape of a release
// that update_install accepts.
std::vector<ArchiveEntry> release_entries(const std::string& program) {
    return {folder_entry("halvoria-sondrel-0.5.0/"), file_entry("halvoria-sondrel-0.5.0/halvoria-sondrel.bundle", bundle_marker_text()),
            file_entry("halvoria-sondrel-0.5.0/halvoria-sondrel", program, 0755)};
}

class UpdateCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signer_ = new testing::MinisignKey();
        other_signer_ = new testing::MinisignKey();
    }
    static void TearDownTestSuite() {
        delete signer_;
        delete other_signer_;
    }

    // Writing the marker makes bundle_ count as an installed folder. restart succeeds and only
    // counts its calls. The fetcher shares service_ with the test, and a valid signed offer is
    // ready before each test body runs.
    void SetUp() override {
        fs::create_directory(bundle_);
        write_file_text((bundle_ / kBundleMarkerName).string(), bundle_marker_text());
        write_file_text((bundle_ / "halvoria-sondrel").string(), "old program");
        updater_.settings.pubkey = signer_->public_key();
        updater_.settings.current_version = "0.4.8";
        updater_.settings.backend_base = "https://api.example.org/";
        updater_.settings.program = bundle_ / "halvoria-sondrel";
        updater_.settings.restart = [this] {
            ++restarts_;
            return Status{};
        };
        updater_.fetcher = service_;
        offer(build_tar_gz(release_entries(incompressible_program())));
    }

    // The service offers 0.5.0 with this archive, signed by `signer`.
    void offer(const std::string& archive, const testing::MinisignKey* signer = nullptr) {
        service_->archive = archive;
        service_->answer = {200, release_answer("0.5.0", "https://downloads.example/release.tar.gz",
                                                (signer ? signer : signer_)->sign(archive))};
    }

    Status install() {
        // Events are collected under a mutex because install may run on a std::async thread.
        return update_install(state_, updater_, [this](const ordered_json& event) {
            const std::lock_guard lock(events_mutex_);
            events_.push_back(event.dump());
        });
    }

    std::string installed_program() const { return read_file_text((bundle_ / "halvoria-sondrel").string()); }

    static testing::MinisignKey* signer_;
    static testing::MinisignKey* other_signer_;
    testing::TempDir root_;
    // This uses root_, so root_ must stay declared above it. Members are initialised in
    // declaration order.
    const fs::path bundle_ = root_.path() / "halvoria-sondrel";
    // Shared, so updater_.fetcher and the test refer to the same service object.
    std::shared_ptr<ScriptedService> service_ = std::make_shared<ScriptedService>();
    Updater updater_;
    UpdateState state_;
    int restarts_ = 0;
    std::mutex events_mutex_;
    std::vector<std::string> events_;
};
testing::MinisignKey* UpdateCommands::signer_ = nullptr;
testing::MinisignKey* UpdateCommands::other_signer_ = nullptr;

TEST_F(UpdateCommands, ACheckAsksTheFilledEndpointAndKeepsTheOffer) {
    // Returns the page's update info and stores the offer in state_.pending.
    const auto info = update_check(state_, updater_);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ((*info)["version"], "0.5.0");
    EXPECT_EQ(service_->checked_urls,
              std::vector<std::string>{"https://api.example.org/api/desktop/updates/linux/" + std::string(kUpdateArch) +
                                       "/0.4.8?bundle_type=app&channel=stable"});
    ASSERT_TRUE(state_.pending);
    EXPECT_EQ(state_.pending->version, "0.5.0");

    // 204 drops the offer; a failed check leaves it alone.
    service_->answer = {204, ""};
    ASSERT_TRUE(update_check(state_, updater_));
    EXPECT_FALSE(state_.pending);
    // offer re-signs the current archive and restores a 200 answer that offers 0.5.0.
    offer(service_->archive);
    ASSERT_TRUE(update_check(state_, updater_));
    service_->answer = {500, ""};
    EXPECT_FALSE(update_check(state_, updater_));
    EXPECT_TRUE(state_.pending);
}

TEST_F(UpdateCommands, RefusesEndpointsThatAreNotAddressesOrNotSecure) {
    updater_.settings.backend_base = "not an address";
    // An unusable base gives kInvalidEndpoint followed by the whole template built from that base.
    EXPECT_EQ(update_check(state_, updater_).error(),
              std::string(kInvalidEndpoint) + update_endpoint_template("not an address"));
    updater_.settings.backend_base = "http://api.example.org";
    EXPECT_NE(update_check(state_, updater_).error().find("updates are fetched only over https"), std::string::npos);
    // Neither refused endpoint reached the service.
    EXPECT_TRUE(service_->checked_urls.empty());
}

TEST_F(UpdateCommands, InstallNeedsAnOffer) {
    EXPECT_EQ(install().error(), kNothingPending);
    service_->answer = {204, ""};
    ASSERT_TRUE(update_check(state_, updater_));
    // After a 204 check the offer is gone. Neither call downloads anything.
    EXPECT_EQ(install().error(), kNothingPending);
    EXPECT_TRUE(service_->downloads.empty());
}

TEST_F(UpdateCommands, InstallsReportsTheDownloadAndRestarts) {
    ASSERT_TRUE(update_check(state_, updater_));
    const auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed_program(), incompressible_program());
    EXPECT_EQ(restarts_, 1);
    EXPECT_FALSE(state_.installing);
    const std::string length = std::to_string(service_->archive.size());
    // About 20000 incompressible bytes need at least five 4096-byte pieces, so there are more
    // events than this minimum.
    ASSERT_GE(events_.size(), 5u);  // started, several pieces, finished
    EXPECT_EQ(events_.front(), R"({"event":"started","data":{"contentLength":)" + length + "}}");
    std::size_t received = 0;
    // Every event between the first and the last is progress, and the chunk lengths must add up to
    // the archive size.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
        const auto event = nlohmann::json::parse(events_[i]);
        ASSERT_EQ(event["event"], "progress");
        received += event["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, service_->archive.size());
    EXPECT_EQ(events_.back(), R"({"event":"finished"})");
}

TEST_F(UpdateCommands, ADownloadWithoutLengthStartsWithNull) {
    service_->states_length = false;
    ASSERT_TRUE(update_check(state_, updater_));
    ASSERT_TRUE(install());
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.front(), R"({"event":"started","data":{"contentLength":null}})");
}

TEST_F(UpdateCommands, ABadSignatureInstallsNothingAndASecondAttemptStartsOver) {
    const std::string good = service_->archive;
    std::string tampered = good;
    // The bytes change but offer is not called again, so the signature still belongs to the good
    // archive.
    tampered[tampered.size() / 2] ^= 0x20;
    ASSERT_TRUE(update_check(state_, updater_));
    service_->archive = tampered;
    // A failed attempt clears state_.installing and keeps the offer. The second attempt downloads
    // again, so downloads reaches 2 and restart runs only once.
    EXPECT_EQ(install().error(), kSignatureMismatch);
    EXPECT_FALSE(state_.installing);
    EXPECT_EQ(installed_program(), "old program");

    service_->archive = good;
    const auto second = install();
    EXPECT_TRUE(second) << second.error();
    EXPECT_EQ(service_->downloads.size(), 2u);
    EXPECT_EQ(restarts_, 1);
}

TEST_F(UpdateCommands, ASignatureByAnotherKeyIsRefused) {
    offer(service_->archive, other_signer_);
    ASSERT_TRUE(update_check(state_, updater_));
    // kOtherKey, not a mismatch, and nothing is installed or restarted.
    EXPECT_EQ(install().error(), kOtherKey);
    EXPECT_FALSE(state_.installing);
    EXPECT_EQ(installed_program(), "old program");
    EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCommands, SignedButHostileArchivesLeaveTheInstalledFolderUnchanged) {
    const std::string top = "halvoria-sondrel-0.5.0/";
    // Each entry is added to an otherwise valid signed release. root_.file gives an absolute path,
    // "../planted" climbs out of the top folder, and the symlink points two levels up.
    const std::vector<std::pair<const char*, ArchiveEntry>> cases = {
        {"absolute path", file_entry(root_.file("planted"), "x")},
        {"dot-dot", file_entry(top + "../planted", "x")},
        {"link out", link_entry(ArchiveEntry::Kind::symlink, top + "out", "../../")},
        {"device file", {ArchiveEntry::Kind::char_device, top + "null", "", "", 0666}},
    };
    // The same state carries across cases, so each case makes a new offer and check. A refused
    // archive must change nothing and plant nothing in root_.
    for (const auto& [name, hostile] : cases) {
        SCOPED_TRACE(name);
        auto entries = release_entries("new program");
        entries.push_back(hostile);
        offer(build_tar_gz(entries));
        ASSERT_TRUE(update_check(state_, updater_));
        EXPECT_FALSE(install());
        EXPECT_EQ(installed_program(), "old program");
        EXPECT_FALSE(fs::exists(root_.path() / "planted"));
        EXPECT_FALSE(state_.installing);
    }
    EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCommands, OneInstallationAtATimeAndChecksMeanwhileKeepTheOffer) {
    ASSERT_TRUE(update_check(state_, updater_));
    service_->hold();
    // The first installation runs on another thread and stops after its first piece.
    auto first = std::async(std::launch::async, [this] { return install(); });
    ASSERT_TRUE(service_->wait_until_downloading()) << "waited for the first installation to download";

    // The second call is refused at once, without a second download, as the final download count
    // of 1 confirms.
    EXPECT_EQ(install().error(), kAlreadyInstalling);
    service_->answer = {204, ""};
    // A 204 during an installation returns null but keeps the offer the installation is using.
    const auto check = update_check(state_, updater_);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->is_null());
    EXPECT_TRUE(state_.pending);

    service_->release();
    ASSERT_TRUE(ready_within(first)) << "waited for the first installation";
    const auto installed = first.get();
    EXPECT_TRUE(installed) << installed.error();
    EXPECT_EQ(service_->downloads.size(), 1u);
    EXPECT_FALSE(state_.installing);
}

TEST_F(UpdateCommands, RefusesToInstallOutsideAMarkedFolder) {
    // This path has no marker next to it. The check still works, but install must fail before
    // downloading.
    updater_.settings.program = root_.path() / "halvoria-sondrel-loose";
    ASSERT_TRUE(update_check(state_, updater_));
    const auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("is not an installed application folder"), std::string::npos);
    EXPECT_TRUE(service_->downloads.empty());
    EXPECT_FALSE(state_.installing);
}

TEST_F(UpdateCommands, RefusesADownloadAddressThatIsNotSecure) {
    // The signature is never checked, because the address is refused before any download.
    service_->answer = {200, release_answer("0.5.0", "http://downloads.example/r.tar.gz", "c2ln")};
    ASSERT_TRUE(update_check(state_, updater_));
    EXPECT_NE(install().error().find("updates are fetched only over https"), std::string::npos);
    EXPECT_TRUE(service_->downloads.empty());
}

TEST_F(UpdateCommands, AFailedRestartIsReported) {
    // The update is already in place when restart fails, so the error states both facts.
    updater_.settings.restart = [] { return Status{Error{"No such file or directory (os error 2)"}}; };
    ASSERT_TRUE(update_check(state_, updater_));
    EXPECT_EQ(install().error(),
              "the update is installed, but the application could not be started again: No such file or directory "
              "(os error 2)");
}

}  // namespace
}  // namespace sondrel::updater
