/*
 * Implements the check and install commands over one shared UpdateState. A check builds and
 * validates the endpoint, fills its placeholders, fetches and reads the answer, and stores the
 * outcome as the pending offer unless an installation runs. An install copies the pending offer,
 * claims the installing flag, checks bundle and key, downloads while sending events, verifies the
 * minisign signature, replaces the bundle and finally restarts, so an install has something to
 * work on only after a completed check.
 */
#include "updater/update_commands.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "updater/app_bundle.hpp"
#include "updater/fetch_address.hpp"
#include "updater/minisign_verification.hpp"
#include "updater/release_info.hpp"
#include "updater/update_answer.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::updater {
namespace {

using nlohmann::ordered_json;

// Clears the installing flag on every way out of an installation.
class InstallingGuard {
public:
    // Built only after exchange(true) succeeded, so it clears just the flag this installation set.
    explicit InstallingGuard(std::atomic<bool>& flag) : flag_(flag) {}
    InstallingGuard(const InstallingGuard&) = delete;
    InstallingGuard& operator=(const InstallingGuard&) = delete;
    ~InstallingGuard() { flag_.store(false); }

private:
    std::atomic<bool>& flag_;
};

// contentLength is null when the response states no length.
ordered_json started_event(std::optional<std::uint64_t> content_length) {
    ordered_json data = ordered_json::object();
    data["contentLength"] = content_length ? ordered_json(*content_length) : ordered_json(nullptr);
    ordered_json event = ordered_json::object();
    event["event"] = "started";
    event["data"] = std::move(data);
    return event;
}

// chunkLength is the size of this piece alone, not a running total.
ordered_json progress_event(std::size_t length) {
    ordered_json event = ordered_json::object();
    event["event"] = "progress";
    event["data"] = ordered_json{{"chunkLength", length}};
    return event;
}

ordered_json finished_event() {
    ordered_json event = ordered_json::object();
    event["event"] = "finished";
    return event;
}

// The address is checked before any request; "started" goes out once before the first "progress",
// and "finished" only on success, so a failed download ends with no finished event.
Result<std::string> download_release(const Updater& updater, const UpdateRecord& record,
                                     const std::function<void(const ordered_json&)>& send_event) {
    if (auto allowed = check_fetch_address(record.download_url); !allowed) return std::move(allowed).take_error();
    bool started = false;
    auto archive = updater.fetcher->download(
        record.download_url, [&](std::size_t length, std::optional<std::uint64_t> content_length) {
            if (!started) {
                started = true;
                send_event(started_event(content_length));
            }
            send_event(progress_event(length));
        });
    if (!archive) return archive;
    send_event(finished_event());
    return archive;
}

}  // namespace

Result<ordered_json> update_check(UpdateState& state, const Updater& updater) {
    const std::string endpoint = update_endpoint_template(updater.settings.backend_base);
    // The template, braces still in it, is validated before any network use; the error is
    // kInvalidEndpoint followed by the address.
    if (!parse_web_address(endpoint)) return Error{std::string(kInvalidEndpoint) + endpoint};
    if (auto allowed = check_fetch_address(endpoint); !allowed) return std::move(allowed).take_error();

    const std::string url = fill_endpoint_placeholders(endpoint, updater.settings.current_version);
    auto answer = updater.fetcher->fetch_answer(url);
    if (!answer) return std::move(answer).take_error();
    auto outcome = read_update_answer(answer->status, answer->body, updater.settings.current_version);
    if (!outcome) return std::move(outcome).take_error();

    // The info is built before the outcome is moved into the state.
    ordered_json info = outcome->has_value() ? update_info_json(**outcome) : ordered_json(nullptr);
    // An installation works on its own copy; an offer found meanwhile is
    // dropped rather than changing what the user accepted.
    if (!state.installing.load()) {
        const std::lock_guard lock(state.pending_mutex);
        // An empty outcome is stored too, so a check that finds nothing clears an earlier offer.
        state.pending = std::move(outcome).value();
    }
    return info;
}

Status update_install(UpdateState& state, const Updater& updater,
                      const std::function<void(const ordered_json&)>& send_event) {
    std::optional<UpdateRecord> record;
    {
        const std::lock_guard lock(state.pending_mutex);
        // A copy is taken and the lock released at once, so the long download never holds the
        // mutex.
        record = state.pending;
    }
    // Checked before the flag is claimed, so "nothing pending" leaves installing false.
    if (!record) return Error{std::string(kNothingPending)};
    // exchange returns the old value: true means another installation holds the flag, and this
    // call returns without a guard, leaving that flag set.
    if (state.installing.exchange(true)) return Error{std::string(kAlreadyInstalling)};
    {
        // The guard's block closes before the restart, so installing is false again while restart
        // runs or when its error is returned.
        const InstallingGuard installing(state.installing);
        // Refused before anything is downloaded: nothing could be installed.
        auto bundle = bundle_of_program(updater.settings.program);
        if (!bundle) return std::move(bundle).take_error();
        auto key = read_minisign_public_key(updater.settings.pubkey);
        if (!key) return std::move(key).take_error();

        auto archive = download_release(updater, *record, send_event);
        if (!archive) return std::move(archive).take_error();
        // The archive is verified against the record's signature before replace_bundle, so a
        // failed verification returns before the bundle is touched.
        if (auto verified = verify_minisign(*archive, record->signature, *key); !verified) return verified;
        if (auto replaced = replace_bundle(*bundle, *archive); !replaced) return replaced;
    }
    auto restarted = updater.settings.restart();
    if (!restarted) {
        return Error{"the update is installed, but the application could not be started again: " +
                     restarted.error()};
    }
    return {};
}

}  // namespace sondrel::updater
