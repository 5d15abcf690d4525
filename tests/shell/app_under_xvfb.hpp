// The tests of the application's window start it on an X server of their
// own, with a home of their own and links that stay quiet (quiet_links.hpp).
// Where no X server can be started the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "shell/quiet_links.hpp"
#include "support/xvfb_server.hpp"

namespace sondrel::testing {

class AppUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) GTEST_SKIP() << "Xvfb could not be started";
        environment_.emplace(xvfb_.display());
        udp_port_ = write_quiet_links_config(environment_->home());
    }

    // The UDP port the quiet links listen on.
    std::uint16_t udp_port() const { return udp_port_; }

private:
    XvfbServer xvfb_;
    std::optional<WindowTestEnvironment> environment_;
    std::uint16_t udp_port_ = 0;
};

}  // namespace sondrel::testing
