// Saving the links configuration: the bytes on disk, the failures (without
// relying on permission bits, since CI runs as root), what a save does to
// discovery, and edits that run one at a time.
#include "links_manager/manager_test_support.hpp"

#include <fstream>

#include "links/durable_file.hpp"

#include "links/links_config_writer.hpp"
#include "links/save_links_config.hpp"

namespace sondrel::links::testing {
namespace {

// Returns only the bytes of the file.
std::string read_file(const std::filesystem::path& path) { return read_whole_file(path).bytes; }

TEST(SaveLinksConfig, WritesTheFileFormAndRecreatesTheFolder) {
    ManagerFixture f;
    const auto path = *f.manager->config_path;
    // The data folder does not exist yet, so the save has to create it.
    ASSERT_FALSE(std::filesystem::exists(path.parent_path()));
    auto saved = save_links_config(*f.manager, links_config_default());
    ASSERT_TRUE(saved.ok()) << saved.error();
    const std::string text = read_file(path);
    EXPECT_EQ(text, links_config_file_text(links_config_default()));
    EXPECT_TRUE(text.ends_with("\"sources\": []\n}"));
    // After a successful save no temporary file is left; it sits next to the target with ".tmp"
    // appended.
    EXPECT_FALSE(std::filesystem::exists(links_config_temp_path(path)));
    EXPECT_EQ(links_config_temp_path(path).filename(), "ais-links.json.tmp");
    // The answer is the status after the change.
    ASSERT_EQ(saved->links.size(), 2u);
    EXPECT_EQ(saved->links[0].id, "udp:10110");

    std::filesystem::remove_all(path.parent_path());
    LinksConfig config;
    // The host is trimmed and gpsd's default port 2947 is filled in, which gives the id
    // "gpsd:localhost:2947".
    config.sources = {manual(LinkKind::Gpsd, " localhost ", std::nullopt)};
    ASSERT_TRUE(save_links_config(*f.manager, config).ok());
    // The normalized configuration is written and applied.
    EXPECT_NE(read_file(path).find("\"id\": \"gpsd:localhost:2947\""), std::string::npos);
    EXPECT_EQ(current_links_config(*f.manager).sources.at(0).host, "localhost");
    EXPECT_TRUE(f.handle("gpsd:localhost:2947"));
}

TEST(SaveLinksConfig, RefusedConfigurationChangesNothing) {
    ManagerFixture f;
    f.start();
    LinksConfig config;
    // Port 0 is outside 1 to 65535, so validation refuses the configuration before anything is
    // written or applied.
    config.sources = {manual(LinkKind::Udp, std::nullopt, 0)};
    auto saved = save_links_config(*f.manager, config);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Nguồn UDP \"mới\" cần số cổng từ 1 đến 65535");
    EXPECT_FALSE(std::filesystem::exists(*f.manager->config_path));
    EXPECT_EQ(current_links_config(*f.manager), links_config_default());
}

TEST(SaveLinksConfig, FileAsParentGivesTheBareSystemText) {
    ManagerFixture f;
    const auto path = *f.manager->config_path;
    // A regular file sits where the data folder should be, so the folder cannot be created.
    std::ofstream(path.parent_path()) << "not a folder";
    LinksConfig config;
    config.auto_udp = false;
    auto saved = save_links_config(*f.manager, config);
    ASSERT_FALSE(saved.ok());
    // This failure gives the bare OS text, while the failed rename below gives the same kind of OS
    // text behind a Vietnamese prefix.
    EXPECT_EQ(saved.error(), "Not a directory (os error 20)");
    EXPECT_EQ(current_links_config(*f.manager), links_config_default());
}

TEST(SaveLinksConfig, FailedRenameKeepsFileLinksAndTemporaryFile) {
    ManagerFixture f;
    f.start();
    const auto path = *f.manager->config_path;
    // The temporary file is written, but renaming it onto a non-empty directory fails.
    std::filesystem::create_directories(path / "inside");  // a non-empty folder where the file goes
    LinksConfig config;
    config.auto_udp = false;
    auto saved = save_links_config(*f.manager, config);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Không lưu được cấu hình: Is a directory (os error 21)");
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    // On a failed rename the temporary file is kept with the full new text, while the running
    // links and the applied configuration stay as they were.
    EXPECT_EQ(read_file(links_config_temp_path(path)), links_config_file_text(config));
    EXPECT_EQ(f.link_ids(), (std::vector<std::string>{"udp:10110", "udp:2000"}));
    EXPECT_EQ(current_links_config(*f.manager), links_config_default());
}

TEST(SaveLinksConfig, DiscoverySettings) {
    struct Case {
        const char* what;
        std::function<void(LinksConfig&)> change;
        bool discovery_due;
        bool discovered_kept;
    };
    // discovery_due means last_discovery is cleared so a pass runs at once. discovered_kept means
    // the discovered TCP link survives. Port and host changes make a pass due; turning network
    // discovery or auto-connect off drops what was found without making a pass due.
    const Case cases[] = {
        {"nothing", [](LinksConfig&) {}, false, true},
        {"tcpPorts", [](LinksConfig& c) { c.tcp_ports = {10110}; }, true, true},
        {"tcpPorts order", [](LinksConfig& c) { c.tcp_ports = {2000, 10110, 39150, 1456}; }, true, true},
        {"extraHosts", [](LinksConfig& c) { c.extra_hosts = {"10.0.0.5"}; }, true, true},
        {"autoUdp", [](LinksConfig& c) { c.auto_udp = false; }, false, true},
        {"autoNetwork off", [](LinksConfig& c) { c.auto_network = false; }, false, false},
        {"autoConnect off", [](LinksConfig& c) { c.auto_connect = false; }, false, false},
    };
    for (const Case& c : cases) {
        ManagerFixture f;
        {
            auto state = f.manager->lock_state();
            state->last_discovery = MonotonicClock::now();
            state->discovered.emplace("tcp:10.0.0.9:1", LinkSpec::tcp("10.0.0.9", 1));
        }
        LinksConfig config;
        c.change(config);
        ASSERT_TRUE(save_links_config(*f.manager, config).ok()) << c.what;
        auto state = f.manager->lock_state();
        // An empty last_discovery is what marks a pass as due.
        EXPECT_EQ(!state->last_discovery, c.discovery_due) << c.what;
        EXPECT_EQ(state->discovered.size(), c.discovered_kept ? 1u : 0u) << c.what;
    }
    // Both flags on again after being off: a pass is due at once.
    LinksConfig off;
    off.auto_network = false;
    ManagerFixture f(off);
    f.manager->lock_state()->last_discovery = MonotonicClock::now();
    ASSERT_TRUE(save_links_config(*f.manager, links_config_default()).ok());
    EXPECT_FALSE(f.manager->lock_state()->last_discovery);
}

// A pass snapshots the request count when it starts. A save during the pass raises that count, so
// when the pass ends with the older snapshot it leaves last_discovery empty and another pass
// follows.
TEST(SaveLinksConfig, ASaveDuringAPassStillGetsAPassAfterIt) {
    ManagerFixture f;
    std::uint64_t seen = 0;
    {
        auto state = f.manager->lock_state();
        state->scanning = 1;
        seen = discovery_requests_seen(*state);  // the pass starts
    }
    LinksConfig config;
    config.tcp_ports = {10110};
    ASSERT_TRUE(save_links_config(*f.manager, config).ok());
    auto state = f.manager->lock_state();
    finish_discovery_pass(*f.manager, *state, seen);  // the pass ends after the save
    // The end of the pass lowers scanning and stamps last_scan_at even when another pass is still
    // due.
    EXPECT_EQ(state->scanning, 0u);
    EXPECT_FALSE(state->last_discovery);  // still due
    EXPECT_TRUE(state->last_scan_at);
    // A pass that saw no request in between stamps its end.
    finish_discovery_pass(*f.manager, *state, discovery_requests_seen(*state));
    EXPECT_TRUE(state->last_discovery);
}

TEST(UpdateLinksConfig, EditsRunOneAtATimeAndNoneIsLost) {
    LinksConfig config;
    config.auto_connect = false;
    config.udp_ports = {};
    ManagerFixture f(config);
    std::vector<std::thread> threads;
    // Eight threads each add one port. All eight survive only if each edit copies, changes and
    // saves the configuration without another edit running in between.
    for (std::uint16_t port = 5000; port < 5008; ++port) {
        threads.emplace_back([&f, port] {
            auto saved = update_links_config(*f.manager, [port](LinksConfig& c) -> Result<bool> {
                std::this_thread::sleep_for(1ms);  // widen the window between copy and save
                c.udp_ports.push_back(port);
                return true;
            });
            EXPECT_TRUE(saved.ok() && saved->has_value());
        });
    }
    for (auto& thread : threads) thread.join();
    auto ports = current_links_config(*f.manager).udp_ports;
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007}));

    // The edit's error comes back unchanged, and its change to the copy is thrown away, so all
    // eight ports remain.
    auto refused = update_links_config(*f.manager, [](LinksConfig& c) -> Result<bool> {
        c.udp_ports.clear();
        return Error{"Không có cổng UDP nào"};
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Không có cổng UDP nào");
    EXPECT_EQ(current_links_config(*f.manager).udp_ports.size(), 8u);

    // An edit with nothing to save writes nothing.
    std::filesystem::remove(*f.manager->config_path);
    auto unchanged = update_links_config(*f.manager, [](LinksConfig&) -> Result<bool> { return false; });
    ASSERT_TRUE(unchanged.ok());
    // An edit that returns false succeeds with no status and writes no file.
    EXPECT_FALSE(unchanged->has_value());
    EXPECT_FALSE(std::filesystem::exists(*f.manager->config_path));
}

}  // namespace
}  // namespace sondrel::links::testing
