// The updater the application registers at start-up: what the update
// commands need to check for, download, verify and install a release, and
// to restart afterwards. Tests build one with their own key, endpoint base,
// application folder and restart action.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "updater/update_fetcher.hpp"

namespace sondrel::updater {

struct UpdaterSettings {
    // Base64 of the minisign public-key file every release must be signed with.
    std::string pubkey;
    // The running version, as the configuration gives it.
    std::string current_version;
    // The backend's base address; the endpoint is built from it.
    std::string backend_base;
    // The running program; its folder is the bundle an install replaces,
    // when that folder carries the application's marker.
    std::filesystem::path program;
    // Starts the application again after an install; returns only when
    // the new process could not be started. Left empty, the command restarts
    // the running application (its App::restart).
    std::function<Status()> restart;
};

struct Updater {
    UpdaterSettings settings;
    std::shared_ptr<UpdateFetcher> fetcher;
};

}  // namespace sondrel::updater
