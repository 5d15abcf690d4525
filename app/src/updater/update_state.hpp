// The state of the update commands: the update the last completed check
// found, and whether an installation is running. Registered at start-up so
// that the update commands have it from the first call on.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sondrel {

// One release offered by the update service, as a check found it.
struct UpdateRecord {
    std::string current_version;
    std::string version;
    std::optional<std::string> notes;
    std::string download_url;
    std::string signature;
    // The service's whole answer, for the members the program reads itself
    // ("pub_date", "force_update").
    nlohmann::json service_answer;
};

struct UpdateState {
    // Replaced by every check that completes while no installation runs;
    // held only to read or replace the slot, never across a request.
    std::mutex pending_mutex;
    std::optional<UpdateRecord> pending;
    // True from the moment an installation is accepted until it ends; the
    // one guard against two installations at once.
    std::atomic<bool> installing{false};
};

}  // namespace sondrel
