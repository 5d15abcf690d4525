// Opening links in the browser, with a stub "xdg-open" first on PATH that
// records how it was started: one argument (the normalised address), no
// descriptor of the application but the three standard ones, and no zombie
// left once it has ended. Without any opener on PATH the command answers
// the system's text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pay_window/external_links.hpp"
#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

// A child of this process that has ended and not been reaped.
bool zombie_child_left() {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;  // no child at all
    return info.si_pid != 0;
}

class ExternalLinks : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        std::filesystem::create_directory(bin_.path() / "bin");
        std::filesystem::copy_file(SONDREL_OPENER_STUB, bin_.path() / "bin" / "xdg-open");
        setenv("PATH", ((bin_.path() / "bin").string() + ":" + saved_path_).c_str(), 1);
        setenv("SONDREL_OPENER_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("SONDREL_OPENER_LOG");
    }

    // What the stub wrote, once it has written it.
    std::string opener_report() {
        for (int i = 0; i < 500 && !std::filesystem::exists(log_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(log_);
        return text.str();
    }

    testing::TempDir bin_;
    std::string log_ = bin_.file("opener.log");
    std::string saved_path_;
};

TEST_F(ExternalLinks, TheOpenerGetsOneArgumentAndNoDescriptorOfOurs) {
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = open(log_.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(leaked, 3);
    std::filesystem::remove(log_);

    // Shell syntax in the address is just text to the opener.
    ASSERT_TRUE(open_external("  https://Pay.Halvoria.com/plans?x=1&y=$(id)`uname`;ls|cat  "));
    EXPECT_EQ(opener_report(), "argc 1\narg https://pay.halvoria.com/plans?x=1&y=$(id)`uname`;ls|cat\nfd 0\nfd 1\nfd 2\n");
    close(leaked);

    ASSERT_TRUE(open_fishing_zone_source("https://www.fisheries.go.th:443/law"));
    EXPECT_EQ(opener_report(), "argc 1\narg https://www.fisheries.go.th/law\nfd 0\nfd 1\nfd 2\n");

    // GLib's child watch reaps the ended opener on the main loop (which
    // the application runs; here the test turns it), nobody waits for it.
    bool zombie = true;
    for (int i = 0; i < 500 && (zombie = zombie_child_left()); ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(zombie);
}

TEST_F(ExternalLinks, RefusedAddressesStartNothing) {
    const auto external = open_external("http://halvoria.com/");
    ASSERT_FALSE(external);
    EXPECT_EQ(external.error(), "This address cannot be opened");
    const auto source = open_fishing_zone_source("https://www.fisheries.go.th:8080/");
    ASSERT_FALSE(source);
    EXPECT_EQ(source.error(), "Unknown fishing regulation source");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST_F(ExternalLinks, WithoutAnOpenerTheSystemTextIsTheAnswer) {
    testing::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    const auto started = open_external("https://halvoria.com/");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace sondrel
