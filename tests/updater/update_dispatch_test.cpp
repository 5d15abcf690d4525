// The release, quit and update commands as the page calls them, through the
// dispatcher: their arguments and refusals, the answers' key order, and an
// update found, downloaded from a loopback service, installed into a
// temporary application folder and followed by the application's restart,
// with the download's events on the page's channel in order.
#include "lib/invoke_handler.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "release_archive_builder.hpp"
#include "release_signing.hpp"
#include "support/fake_backend.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "updater/app_bundle.hpp"
#include "updater/http_update_fetcher.hpp"
#include "updater/update_endpoint.hpp"
#include "updater/update_state.hpp"
#include "updater/updater.hpp"
#include "webview/page_outbox.hpp"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeAnswer;
using testing::FakeBackend;

// The check path the updater is expected to request, built from the architecture constant and the
// current version; the version must stay equal to the "0.4.8" that manage_updater sets.
const std::string kCheckPath = "/api/desktop/updates/linux/" + std::string(updater::kUpdateArch) + "/0.4.8";

// Drives commands through invoke_handler with a fake app and a page outbox, and keeps every page
// message it has read so that later reads still see earlier ones.
class UpdateDispatch : public ::testing::Test {
protected:
    // Sends one call; the page's messages are collected by `messages()`.
    void call(const std::string& command, const std::string& args_text = "{}") {
        // The id is pre-incremented, so the first call is id 1, and answer() finds the latest
        // call's answer by matching call_id_.
        webview::Invocation invocation = testing::page_invocation(app_, outbox_, ++call_id_, command, args_text);
        // A false return means invoke_handler did not take the command, and the failure names that
        // command.
        ASSERT_TRUE(invoke_handler(invocation)) << command;
    }

    // Everything the page received so far, each message as its text with
    // the keys in the order they were sent.
    std::string messages() {
        // take_batch drains the outbox, so the batch is moved into received_ here; without that, a
        // second read would lose what the first one took.
        const std::string batch = outbox_->take_batch();
        if (!batch.empty()) {
            // Parsing as ordered_json keeps each message's keys in the order they were sent, which
            // is what the key-order expectations compare.
            for (const auto& message : nlohmann::ordered_json::parse(batch)) received_.push_back(message);
        }
        std::string text;
        for (const auto& message : received_) text += message.dump() + "\n";
        return text;
    }

    // The value of the latest call's answer, once it has come, as text.
    std::string answer() {
        // Each search drains the outbox first, so polling picks up an answer that arrives after
        // the call returns.
        const auto find = [&]() -> const nlohmann::ordered_json* {
            (void)messages();
            for (const auto& message : received_) {
                if (message["kind"] == "answer" && message["id"] == call_id_) return &message;
            }
            return nullptr;
        };
        // On timeout the expectation fails and prints everything received, and "no answer" is
        // returned rather than dereferencing a null pointer.
        EXPECT_TRUE(testing::wait_until([&] { return find() != nullptr; })) << "no answer: " << messages();
        const auto* message = find();
        return message ? (*message)["value"].dump() : "no answer";
    }

    // Registers an Updater with the given key and service base and a program path inside the
    // temporary bundle, plus a fresh UpdateState; until this runs, commands that need that state
    // are refused.
    void manage_updater(const std::string& pubkey, const std::string& base) {
        updater::Updater updater;
        updater.settings.pubkey = pubkey;
        updater.settings.current_version = "0.4.8";
        updater.settings.backend_base = base;
        updater.settings.program = bundle_ / "halvoria-sondrel";
        auto fetcher = updater::HttpUpdateFetcher::create();
        // create yields either a fetcher or an error text, which the failure prints.
        ASSERT_TRUE(fetcher) << fetcher.error();
        updater.fetcher = *fetcher;
        // The configured updater is moved into shared ownership, so the local `updater` is not
        // used after this line.
        app_.manage(std::make_shared<updater::Updater>(std::move(updater)));
        app_.manage(std::make_shared<UpdateState>());
    }

    testing::TempDir root_;
    // Declared after root_ so that root_ is already built when this path is formed; only the
    // install test creates the folder.
    const fs::path bundle_ = root_.path() / "halvoria-sondrel";
    testing::FakeApp app_;
    std::shared_ptr<webview::PageOutbox> outbox_ = std::make_shared<webview::PageOutbox>(nullptr);
    std::uint64_t call_id_ = 0;
    std::vector<nlohmann::ordered_json> received_;
};

// The release answer has its keys in exactly this order, with "update" null; app_quit answers null
// and leaves the fake app's exit code at 0.
TEST_F(UpdateDispatch, ReleaseFactsAndQuit) {
    call("app_release", "[]");
    EXPECT_EQ(answer(), R"({"name":"Halvoria Sondrel","version":"0.4.8","identifier":"com.halvoria.sondrel.app",)"
                        R"("channel":"stable","update":null})");
    call("app_quit");
    EXPECT_EQ(answer(), "null");
    EXPECT_EQ(app_.exit_code, 0);
}

// Before manage_updater, update_check is refused for missing state. After it, each update_install
// argument case is tried: a missing onEvent, a null one and an object without a channel id are
// refused with an args text, and a proper channel passes the arguments but gets the updater's own
// refusal, since no check has found an offer.
TEST_F(UpdateDispatch, ArgumentsAndStateAreRefusedFromTheTask) {
    call("update_check");
    EXPECT_EQ(answer(),
              R"("state not managed for field `state` on command `update_check`. You must call `.manage()` before using this command")");
    manage_updater("", "https://api.example.org");
    const struct {
        const char* args;
        const char* answer;
    } cases[] = {
        {"{}", R"("invalid args `onEvent` for command `update_install`: command update_install missing required key onEvent")"},
        {R"({"onEvent":null})",
         R"("invalid args `onEvent` for command `update_install`: invalid type: null, expected a channel")"},
        {R"({"onEvent":{"other":1}})",
         R"("invalid args `onEvent` for command `update_install`: invalid type: object, expected a channel")"},
        {R"({"onEvent":{"__sondrelChannelId":4}})", R"("Chưa có bản cập nhật nào để cài")"},
    };
    // Each case is its own call with its own id, so answer() reads that case's answer.
    for (const auto& c : cases) {
        call("update_install", c.args);
        EXPECT_EQ(answer(), c.answer) << c.args;
    }
}

// Builds a bundle folder with the marker and an old program, plus a signed archive whose "next/"
// folder holds a marker and a 50000-byte new program, then checks, installs and waits for the
// restart.
TEST_F(UpdateDispatch, AnOfferIsInstalledAndTheApplicationRestarts) {
    const testing::MinisignKey signer;
    FakeBackend service;
    fs::create_directory(bundle_);
    testing::write_file_text((bundle_ / updater::kBundleMarkerName).string(), updater::bundle_marker_text());
    testing::write_file_text((bundle_ / "halvoria-sondrel").string(), "old program");
    const std::string archive = testing::build_tar_gz(
        {testing::folder_entry("next/"), testing::file_entry("next/halvoria-sondrel.bundle", updater::bundle_marker_text()),
         testing::file_entry("next/halvoria-sondrel", std::string(50000, 'n'), 0755)});
    // The offer's version has a leading "v", which the check answer shows as "0.5.0"; the notes
    // keep their leading spaces and newline.
    const json offer = {{"version", "v0.5.0"},
                        {"notes", "  Charts\n"},
                        {"force_update", true},
                        {"url", service.base_url() + "/release.tar.gz"},
                        {"signature", signer.sign(archive)}};
    service.answer("GET", kCheckPath, FakeAnswer::json(200, offer.dump()));
    FakeAnswer download;
    download.content_type = "application/octet-stream";
    download.body = archive;
    service.answer("GET", "/release.tar.gz", download);
    manage_updater(signer.public_key(), service.base_url());

    // The extra "state" argument does not change the answer; pubDate is null because the offer has
    // no pub_date.
    call("update_check", R"({"state":"ignored"})");
    EXPECT_EQ(answer(), R"({"currentVersion":"0.4.8","version":"0.5.0","notes":"  Charts\n","pubDate":null,)"
                        R"("forceUpdate":true})");
    call("app_release");
    // Even after a successful check, app_release still shows "update" as null.
    EXPECT_NE(answer().find(R"("update":null)"), std::string::npos) << "the release facts never show an offer";

    // Clearing received_ drops the earlier answers, so the checks below see only what the install
    // sent.
    received_.clear();
    call("update_install", R"({"onEvent":{"__sondrelChannelId":9}})");
    // The install runs while this thread waits on the fake app's restart counter.
    ASSERT_TRUE(testing::wait_until([&] { return app_.restarts == 1; })) << messages();
    EXPECT_EQ(testing::read_file_text((bundle_ / "halvoria-sondrel").string()), std::string(50000, 'n'));
    const std::string page = messages();
    // The first channel message carries the channel id 9 from the call's argument, and the
    // archive's full size as contentLength.
    EXPECT_NE(page.find(R"({"id":9,"kind":"channel","message":{"event":"started","data":{"contentLength":)" +
                        std::to_string(archive.size()) + "}}}"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(R"("message":{"event":"progress","data":{"chunkLength":)"), std::string::npos) << page;
    // started comes before the first progress event, and the last progress comes before finished.
    EXPECT_LT(page.find(R"("event":"started")"), page.find(R"("event":"progress")"));
    EXPECT_LT(page.rfind(R"("event":"progress")"), page.find(R"({"event":"finished"})"));
    // The install is ended by the restart, so no answer message is sent for it.
    EXPECT_EQ(page.find(R"("kind":"answer")"), std::string::npos) << "a restart answers nothing: " << page;
    EXPECT_FALSE(app_.state<UpdateState>()->installing);
}

}  // namespace
}  // namespace sondrel
