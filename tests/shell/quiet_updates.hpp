// For the window tests: the page asks for updates a few seconds after
// start, so the application's updater is pointed at a loopback service that
// answers there is no newer release.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "shell/run_app.hpp"
#include "support/fake_backend.hpp"
#include "updater/update_endpoint.hpp"

namespace sondrel::testing {

class QuietUpdateService {
public:
    QuietUpdateService() { service_.answer("GET", check_path(), FakeAnswer::json(204, "")); }

    // The address of this build's update check.
    static std::string check_path() {
        return "/api/desktop/updates/linux/" + std::string(updater::kUpdateArch) + "/" SONDREL_VERSION;
    }

    // The application's updater, asking this service; `restart` stands in
    // for starting the program again.
    updater::Updater updater(std::function<Status()> restart) const {
        updater::Updater updater = application_updater();
        updater.settings.backend_base = service_.base_url();
        updater.settings.restart = std::move(restart);
        return updater;
    }

    const FakeBackend& service() const { return service_; }

private:
    FakeBackend service_;
};

}  // namespace sondrel::testing
