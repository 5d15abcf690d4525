// The links steps of the setup hook on a temporary data folder: the
// configuration read from ais-links.json (a corrupt one warned about,
// kept as it is, and the defaults used), and the real hook bringing up the
// supervisor, whose first round starts the configured UDP listener, until
// the application releases its state at exit and every link stops.
#include <gtest/gtest.h>

#include <filesystem>

#include "assistant/assistant_state.hpp"
#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "lib/app_setup.hpp"
#include "lib/links_setup.hpp"
#include "links/link_test_support.hpp"
#include "links/links_config_writer.hpp"
#include "links_manager/manager_test_support.hpp"
#include "support/file_text.hpp"

namespace sondrel {
namespace {

using links::LinksState;

using testing::read_file_text;
using testing::write_file_text;

// No serial device and no gateway of this machine is ever reached.
LinksMachine fake_machine() {
    return LinksMachine{std::make_shared<links::testing::FakeSerialPorts>(),
                        [] { return std::vector<links::Ipv4Address>{}; }};
}

class LinksSetupTest : public ::testing::Test {
protected:
    std::filesystem::path config_file() const { return dir_.path() / "ais-links.json"; }

    testing::TempDir dir_;
    AisStore store_ = links::testing::open_test_store(dir_);
};

TEST_F(LinksSetupTest, WithoutAFileTheDefaultsAreUsedSilently) {
    ::testing::internal::CaptureStderr();
    auto manager = build_links_manager(dir_.path(), store_, fake_machine());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(links::links_config_compact_text(links::current_links_config(*manager)),
              links::links_config_compact_text(links::links_config_default()));
    EXPECT_EQ(manager->config_path, config_file());
    EXPECT_FALSE(std::filesystem::exists(config_file())) << "nothing is written at start";
    EXPECT_TRUE(manager->lock_state()->links.empty()) << "no link runs before the supervisor";
}

TEST_F(LinksSetupTest, ACorruptFileIsWarnedAboutAndKeptAsItIs) {
    const std::string corrupt = R"({"autoUdp": false, "sources": [)";
    write_file_text(config_file(), corrupt);
    ::testing::internal::CaptureStderr();
    auto manager = build_links_manager(dir_.path(), store_, fake_machine());
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.rfind("AIS links: Tệp cấu hình " + config_file().string() + " bị hỏng: ", 0), 0u) << warnings;
    EXPECT_EQ(links::links_config_compact_text(links::current_links_config(*manager)),
              links::links_config_compact_text(links::links_config_default()));
    EXPECT_EQ(read_file_text(config_file()), corrupt);
}

TEST_F(LinksSetupTest, AConfigurationFromTheFileIsTheOneInForce) {
    links::LinksConfig config = links::links_config_default();
    config.auto_network = false;
    config.extra_hosts = {"plotter.local"};
    write_file_text(config_file(), links::links_config_file_text(config));
    auto manager = build_links_manager(dir_.path(), store_, fake_machine());
    EXPECT_EQ(links::links_config_compact_text(links::current_links_config(*manager)),
              links::links_config_compact_text(config));
}

// The whole hook on an application without windows.
TEST(LinksSetupHook, TheSupervisorStartsTheLinksUntilTheStateIsReleased) {
    testing::TempDir dir;
    const std::uint16_t port = links::testing::free_port(SOCK_DGRAM);
    links::LinksConfig config = links::links_config_default();
    config.auto_serial = false;
    config.auto_network = false;
    config.udp_ports = {port};
    write_file_text(dir.path() / "ais-links.json", links::links_config_file_text(config));

    testing::FakeApp app;
    app.data_dir = dir.path().string();
    ASSERT_TRUE(app_setup(app));
    ASSERT_TRUE(app.state<AssistantState>());
    auto links = app.state<LinksState>();
    ASSERT_TRUE(links);
    std::weak_ptr<links::LinksManager> manager = links->manager;
    const std::string id = "udp:" + std::to_string(port);

    std::shared_ptr<links::LinkHandle> handle;
    ASSERT_TRUE(testing::wait_until([&] {
        auto state = links->manager->lock_state();
        const auto found = state->links.find(id);
        if (found == state->links.end()) return false;
        handle = found->second.handle;
        return handle->snapshot().state == links::LinkState::Listening;
    })) << "the supervisor's first round starts the configured listener";
    testing::PageCaller page(app);
    const std::string status = page.call("ais_links_status");
    EXPECT_NE(status.find(R"("id":")" + id + R"(","kind":"udp","origin":"auto")"), std::string::npos) << status;

    // At exit the application releases its state: the supervisor ends and
    // tells every link to stop.
    links.reset();
    app.managed_state().release_all();
    EXPECT_TRUE(testing::wait_until([&] { return handle->snapshot().state == links::LinkState::Stopped; }));
    EXPECT_TRUE(testing::wait_until([&] { return manager.expired(); })) << "the supervisor let the manager go";
}

}  // namespace
}  // namespace sondrel
