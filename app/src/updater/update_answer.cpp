/*
 * Turns the update service's status and body into an optional UpdateRecord, and turns a record
 * back into the JSON the page gets. read_update_answer checks the status, parses without
 * exceptions, reads the running and offered versions and the optional notes and pub_date, and
 * compares the versions. Only for a newer release does it call find_download, which takes url and
 * signature from the first matching platforms entry or, with no platforms, from the top level.
 * update_info_json reads pub_date and force_update again from the whole answer kept in the record.
 */
#include "updater/update_answer.hpp"

#include <string>

#include "text/unicode_text.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::updater {
namespace {

using nlohmann::json;

// An absent or null member is an empty optional, not an error; any other non-string type fails
// with the key's name, so "notes": 5 is an error and "notes": null is no notes.
Result<std::optional<std::string>> optional_text_member(const json& answer, const char* key) {
    const auto found = answer.find(key);
    if (found == answer.end() || found->is_null()) return std::optional<std::string>{};
    if (!found->is_string()) {
        return Error{"the `" + std::string(key) + "` field of the updater response is not a string"};
    }
    return std::optional<std::string>{found->get<std::string>()};
}

struct Download {
    std::string url;
    std::string signature;
};

// The keys are checked in order, so a missing url is reported before signature is looked at;
// `where` is appended to each message, empty at the top level or " for the platform `…`" for a
// platforms entry.
Result<Download> download_members(const json& holder, std::string_view where) {
    Download download;
    for (const char* key : {"url", "signature"}) {
        const auto found = holder.find(key);
        if (found == holder.end() || found->is_null()) {
            return Error{"the `" + std::string(key) + "` field was not set on the updater response" +
                         std::string(where)};
        }
        if (!found->is_string()) {
            return Error{"the `" + std::string(key) + "` field of the updater response is not a string" +
                         std::string(where)};
        }
        (std::string_view(key) == "url" ? download.url : download.signature) = found->get<std::string>();
    }
    return download;
}

// The first platform key present decides: if its entry is not an object or lacks a member, that
// error is returned and the second key is not tried.
Result<Download> find_download(const json& answer) {
    const auto platforms = answer.find("platforms");
    if (platforms == answer.end() || platforms->is_null()) return download_members(answer, "");
    if (!platforms->is_object()) return Error{"the `platforms` field of the updater response is not an object"};
    const auto keys = platform_keys();
    for (const auto& key : keys) {
        const auto entry = platforms->find(key);
        if (entry == platforms->end()) continue;
        if (!entry->is_object()) return Error{"the platform `" + key + "` of the updater response is not an object"};
        return download_members(*entry, " for the platform `" + key + "`");
    }
    // Reached only when a platforms object holds neither key; both keys are named, and
    // platform_keys always returns exactly two.
    return Error{"None of the fallback platforms [\"" + keys[0] + "\", \"" + keys[1] +
                 "\"] were found in the response `platforms` object"};
}

}  // namespace

Result<CheckOutcome> read_update_answer(int status, std::string_view body, std::string_view current_version) {
    // 204 means no update and the body is never read; every other 2xx status goes on to parsing.
    if (status == 204) return CheckOutcome{};
    if (status < 200 || status > 299) return Error{std::string(kReleaseNotFound)};

    // With exceptions off, malformed text yields a discarded value instead of throwing, which the
    // next line turns into an error.
    const json answer = json::parse(body, nullptr, false);
    if (answer.is_discarded()) return Error{"the updater response is not valid JSON"};
    if (!answer.is_object()) return Error{"the updater response is not a JSON object"};

    // The running version is checked first, so an invalid configured version fails every check,
    // whatever the answer holds.
    auto current = parse_semantic_version(current_version);
    if (!current) return Error{"the running version " + std::string(current_version) + " is invalid: " + current.error()};

    auto version_found = answer.find("version");
    // "name" is used only when "version" is absent; a present but non-string "version" fails even
    // if "name" is usable, and the messages say `version` in both cases.
    if (version_found == answer.end()) version_found = answer.find("name");
    if (version_found == answer.end()) return Error{"the `version` field was not set on the updater response"};
    if (!version_found->is_string()) return Error{"the `version` field of the updater response is not a string"};
    // Every leading 'v' is dropped, so "vv1.4.0" parses as "1.4.0"; the view refers into `answer`,
    // which outlives it.
    std::string_view version_text = version_found->get_ref<const std::string&>();
    while (version_text.starts_with('v')) version_text.remove_prefix(1);
    auto version = parse_semantic_version(version_text);
    if (!version) return Error{"the version " + std::string(version_text) + " of the updater response is invalid: " + version.error()};

    // Both optional members are type-checked before the comparison, so a mistyped one fails the
    // check even when no update would be offered.
    auto notes = optional_text_member(answer, "notes");
    if (!notes) return std::move(notes).take_error();
    auto pub_date = optional_text_member(answer, "pub_date");
    if (!pub_date) return std::move(pub_date).take_error();

    // No downgrade and no re-install of the running release.
    if (compare_versions(*version, *current) <= 0) return CheckOutcome{};

    // The download is looked for only after the version wins, so an older or equal release without
    // url or signature is "no update", not an error.
    auto download = find_download(answer);
    if (!download) return std::move(download).take_error();

    UpdateRecord record;
    // The running version stays as given, while `version` is rewritten by to_string, so an answer
    // of "v1.4.0" is stored as "1.4.0".
    record.current_version = std::string(current_version);
    record.version = to_string(*version);
    record.notes = std::move(notes).value();
    record.download_url = std::move(download->url);
    record.signature = std::move(download->signature);
    record.service_answer = answer;
    return CheckOutcome{std::move(record)};
}

// notes becomes null when absent or only white space, otherwise the untrimmed text; forceUpdate is
// true only for a JSON boolean true, so "true" as a string gives false.
nlohmann::ordered_json update_info_json(const UpdateRecord& record) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["currentVersion"] = record.current_version;
    info["version"] = record.version;
    if (record.notes && !trim_white_space(*record.notes).empty()) {
        info["notes"] = *record.notes;
    } else {
        info["notes"] = nullptr;
    }
    const auto& answer = record.service_answer;
    const auto pub_date = answer.find("pub_date");
    if (pub_date != answer.end() && pub_date->is_string()) {
        info["pubDate"] = pub_date->get<std::string>();
    } else {
        info["pubDate"] = nullptr;
    }
    const auto force = answer.find("force_update");
    info["forceUpdate"] = force != answer.end() && force->is_boolean() && force->get<bool>();
    return info;
}

}  // namespace sondrel::updater
