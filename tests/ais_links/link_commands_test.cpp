// The link commands through the dispatcher, on a real links manager: UDP
// listeners on free loopback ports (one held exclusively by another
// socket), a fake NMEA server found through an injected gateway, the
// configuration file in a temporary folder. Answers are compared as the
// JSON texts the page receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "discovery/fake_nmea_server.hpp"
#include "links/discovery/discovery_scan.hpp"
#include "links/link_test_support.hpp"
#include "links/links_config_writer.hpp"
#include "links/links_supervisor.hpp"
#include "links_manager/manager_test_support.hpp"
#include "support/file_text.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ManagerFixture;

using sondrel::testing::read_file_text;

// No automatic link unless a test asks for one.
LinksConfig quiet_config() {
    // Every other default is kept, such as the port and baud lists, so a test can compare the
    // saved configuration with quiet_config() plus the sources it added.
    LinksConfig config = links_config_default();
    config.auto_udp = false;
    config.auto_serial = false;
    config.auto_network = false;
    return config;
}

// The id is set to "udp:<port>" because the tests look links up by that id. For example, port
// 41001 gives the source and link "udp:41001".
ManualSource udp_source(std::uint16_t port, bool enabled = true) {
    ManualSource source = testing::manual(LinkKind::Udp, std::nullopt, port, enabled);
    source.id = "udp:" + std::to_string(port);
    return source;
}

// Each test builds its own manager through start_manager. fixture_ is an optional so that the
// configuration can be chosen first. page_ sends every command through app_, so a command only
// sees the state that start_manager registered there.
class LinkCommandsTest : public ::testing::Test {
protected:
    // The manager registered as the state "links". With `real_links` its
    // links open real sockets; otherwise they are threads that only wait.
    void start_manager(LinksConfig config, bool real_links, GatewaySource gateways = {},
                       DiscoveryPass pass = {}) {
        // The probe connect timeout (200 ms) and read window (500 ms) are set on top of the short
        // timings, so discovery probing in the scan test waits a bounded time.
        LinkTimings timings = testing::short_timings();
        timings.probe_connect_timeout = 200ms;
        timings.probe_read_window = 500ms;
        timings.gpsd_port = 0;
        // When real_links is false, the LinkStarter is default-constructed, which gives the
        // waiting links that the comment above describes.
        fixture_.emplace(std::move(config), std::move(timings), std::move(pass),
                         real_links ? LinkStarter(spawn_link_thread) : LinkStarter{}, std::move(gateways));
        // Until this call, every link command is refused with the "state not managed" answer that
        // the last test checks.
        app_.manage(std::make_shared<LinksState>(make_links_state(fixture_->manager)));
    }

    // A USB serial device, listed and already judged "no NMEA" by its link.
    void plug_in_device_without_nmea(const std::string& path) {
        // The fake serial ports list the device, and a scan picks it up before the port is judged.
        fixture_->serial->set({testing::usb_device(path)});
        scan_serial_ports(manager());
        auto state = manager().lock_state();
        // The path is marked under the state lock before start_links runs, so start_links sees the
        // port as not NMEA. The restart test then finds no serial link for it.
        state->not_nmea_ports.insert(path);
        start_links(manager(), *state);
    }

    LinksManager& manager() { return *fixture_->manager; }
    std::filesystem::path config_file() { return *manager().config_path; }
    // Returns nullopt when no link has this id, so callers assert has_value first. Each call takes
    // a new snapshot, so repeated calls see the current state.
    std::optional<LinkStatusBlock> link(const std::string& id) {
        auto handle = fixture_->handle(id);
        if (!handle) return std::nullopt;
        return handle->snapshot();
    }

    std::optional<ManagerFixture> fixture_;
    sondrel::testing::FakeApp app_;
    sondrel::testing::PageCaller page_{app_};
};

// For example, port 10110 gives the arguments {"port":10110}.
std::string port_args(std::uint16_t port) { return R"({"port":)" + std::to_string(port) + "}"; }

TEST_F(LinkCommandsTest, ListenUdpAddsAnEnabledSourceAndItsLinkListens) {
    start_manager(quiet_config(), true);
    const std::uint16_t port = testing::free_port(SOCK_DGRAM);
    const std::string id = "udp:" + std::to_string(port);

    EXPECT_EQ(page_.call("listen_udp", port_args(port)), "null");
    ASSERT_TRUE(link(id).has_value());
    EXPECT_EQ(link(id)->state, LinkState::Listening) << "null comes once the link listens";
    auto config = current_links_config(manager());
    ASSERT_EQ(config.sources.size(), 1u);
    // The compact texts must match exactly, so the only change allowed is one enabled udp_source
    // with this port's id and no host.
    EXPECT_EQ(links_config_compact_text(config), links_config_compact_text([&] {
                  LinksConfig expected = quiet_config();
                  expected.sources.push_back(udp_source(port));
                  return expected;
              }()));
    // The saved file is written with a space after each colon, so the id shows up as "id":
    // "udp:<port>".
    EXPECT_NE(read_file_text(config_file()).find("\"id\": \"" + id + "\""), std::string::npos);

    // Again: no second source, and the configuration is saved again.
    std::filesystem::remove(config_file());
    EXPECT_EQ(page_.call("listen_udp", port_args(port)), "null");
    EXPECT_EQ(current_links_config(manager()).sources.size(), 1u);
    // The file comes back even though the source already existed and was enabled, which shows that
    // a repeat call still saves.
    EXPECT_TRUE(std::filesystem::exists(config_file()));
}

TEST_F(LinkCommandsTest, ListenUdpEnablesADisabledSourceOfThePort) {
    const std::uint16_t port = testing::free_port(SOCK_DGRAM);
    LinksConfig config = quiet_config();
    ManualSource source = udp_source(port, false);
    source.id = "bridge";
    source.label = "Cầu nối";
    // The disabled TCP source comes first, and the UDP source has its own id and label. The checks
    // below show that only the matching UDP source is enabled, and that no new "udp:<port>" source
    // replaces it.
    config.sources = {testing::manual(LinkKind::Tcp, "127.0.0.1", 1, false), source};
    start_manager(config, true);

    EXPECT_EQ(page_.call("listen_udp", port_args(port)), "null");
    const auto sources = current_links_config(manager()).sources;
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_FALSE(sources[0].enabled) << "the tcp source is left alone";
    EXPECT_TRUE(sources[1].enabled);
    EXPECT_EQ(sources[1].id, "bridge");
    EXPECT_EQ(sources[1].label, "Cầu nối");
}

TEST_F(LinkCommandsTest, ListenUdpOnAPortHeldExclusivelyAnswersTheLinksError) {
    start_manager(quiet_config(), true);
    const std::uint16_t port = testing::free_port(SOCK_DGRAM);
    // The second argument, false, binds without sharing, so the link cannot bind the port and the
    // command answers with that link's error.
    testing::UdpPortHolder holder(port, false);
    ASSERT_TRUE(holder.bound());

    const std::string in_use = "Cổng UDP " + std::to_string(port) +
                               " đang bị một ứng dụng khác chiếm riêng (không cho dùng chung). Hãy tắt ứng dụng đó "
                               "hoặc chọn cổng khác.";
    // The error comes back as a JSON string, which is why the expected text goes through
    // json(...).dump().
    EXPECT_EQ(page_.call("listen_udp", port_args(port)), json(in_use).dump());
    const auto sources = current_links_config(manager()).sources;
    ASSERT_EQ(sources.size(), 1u);
    // The failure to listen does not undo the change: the new source stays saved and enabled.
    EXPECT_TRUE(sources[0].enabled) << "the source stays saved and enabled";
}

TEST_F(LinkCommandsTest, ListenUdpPortsAreReadAsWholeNumbersUpTo65535) {
    start_manager(quiet_config(), false);
    struct Case {
        const char* args;
        const char* answer;
    };
    // The argument reader accepts port 0 as a u16, so the command's own check refuses it. The
    // reader itself refuses 70000, -1, 1.5, "80" and a missing key, with a message naming the
    // field and the command.
    const Case cases[] = {
        {R"({"port":0})", R"("Cổng UDP phải lớn hơn 0")"},
        {R"({"port":70000})", R"("invalid args `port` for command `listen_udp`: invalid value: integer `70000`, expected u16")"},
        {R"({"port":-1})", R"("invalid args `port` for command `listen_udp`: invalid value: integer `-1`, expected u16")"},
        {R"({"port":1.5})", R"("invalid args `port` for command `listen_udp`: invalid type: floating point `1.5`, expected u16")"},
        {R"({"port":"80"})", R"("invalid args `port` for command `listen_udp`: invalid type: string \"80\", expected u16")"},
        {R"({})", R"("invalid args `port` for command `listen_udp`: command listen_udp missing required key port")"},
    };
    // The answers are compared as whole JSON texts. The arguments are streamed on failure to show
    // which case broke.
    for (const Case& c : cases) EXPECT_EQ(page_.call("listen_udp", c.args), c.answer) << c.args;
    EXPECT_FALSE(std::filesystem::exists(config_file())) << "nothing was saved";
    EXPECT_TRUE(current_links_config(manager()).sources.empty());
}

TEST_F(LinkCommandsTest, StopUdpDisablesTheManualUdpSourcesOnly) {
    LinksConfig config = quiet_config();
    config.auto_udp = true;
    config.udp_ports = {41000};
    // The automatic listener is on 41000, with manual UDP on 41001 and 41003 and a manual TCP
    // source on 41002 between them.
    config.sources = {udp_source(41001), testing::manual(LinkKind::Tcp, "127.0.0.1", 41002), udp_source(41003)};
    start_manager(config, false);
    fixture_->start();

    EXPECT_EQ(page_.call("stop_udp"), "null");
    const LinksConfig saved = current_links_config(manager());
    ASSERT_EQ(saved.sources.size(), 3u);
    // Only the two manual UDP sources are disabled. The TCP source keeps its flag, and auto_udp
    // and udp_ports stay as they were.
    EXPECT_FALSE(saved.sources[0].enabled);
    EXPECT_TRUE(saved.sources[1].enabled);
    EXPECT_FALSE(saved.sources[2].enabled);
    EXPECT_TRUE(saved.auto_udp);
    EXPECT_EQ(saved.udp_ports, std::vector<std::uint16_t>{41000});
    // The file holds exactly the file text of the configuration now in force.
    EXPECT_EQ(read_file_text(config_file()), links_config_file_text(saved));
    EXPECT_EQ(link("udp:41001")->state, LinkState::Stopped);
    EXPECT_NE(link("udp:41000")->state, LinkState::Stopped) << "the automatic listener keeps running";

    // Nothing left to switch off: nothing is written.
    std::filesystem::remove(config_file());
    // Both UDP sources are already disabled, so the call still answers null but does not create
    // the removed file.
    EXPECT_EQ(page_.call("stop_udp"), "null");
    EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(LinkCommandsTest, RestartStartsALinkOverOrProbesANotNmeaPortAgain) {
    LinksConfig config = quiet_config();
    config.auto_serial = true;
    config.sources = {udp_source(41010)};
    start_manager(config, false);
    plug_in_device_without_nmea("/dev/ttyUSB7");
    const auto before = fixture_->handle("udp:41010");
    ASSERT_TRUE(before);
    // The port was marked not NMEA before start_links ran, so it has no link yet.
    EXPECT_FALSE(fixture_->handle("serial:/dev/ttyUSB7"));
    // The log is cleared so that the events checked below come only from the restart.
    fixture_->log->clear();

    const std::string restarted = page_.call("ais_links_restart", R"({"id":"udp:41010"})");
    // A restart answers with the whole status object, so only its start is pinned here.
    EXPECT_EQ(restarted.rfind(R"({"autoConnect":true,"scanning":false,"lastScanAt":null,"links":[)", 0), 0u) << restarted;
    const auto after = fixture_->handle("udp:41010");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before) << "a fresh link with fresh counters";
    // The test waits for the old thread's end event, then expects the new link's "after previous"
    // start event. Together they show that the replacement starts only once the old link has
    // ended.
    ASSERT_TRUE(testing::wait_until([&] {
        const auto events = fixture_->log->events();
        return std::find(events.begin(), events.end(), "previous ended udp:41010") != events.end();
    }));
    const auto events = fixture_->log->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "start udp:41010 after previous"), events.end())
        << "the new thread waited for the old one";

    const std::string probed = page_.call("ais_links_restart", R"({"id":"serial:/dev/ttyUSB7"})");
    // Restarting the serial id clears the not-NMEA mark ("notNmea":false) and creates a link that
    // probes the port again.
    EXPECT_NE(probed.find(R"("path":"/dev/ttyUSB7","kind":"usb")"), std::string::npos) << probed;
    EXPECT_NE(probed.find(R"("notNmea":false)"), std::string::npos) << probed;
    EXPECT_TRUE(fixture_->handle("serial:/dev/ttyUSB7")) << "the port is probed again";

    // The ids are matched exactly: "UDP:41010" differs from "udp:41010" only in case, and
    // "serial:" and "" are not prefixes of anything. Each unknown id is appended to the answer's
    // text.
    for (const char* id : {"serial:/dev/ttyUSB8", "serial:", "udp:1", "UDP:41010", ""}) {
        EXPECT_EQ(page_.call("ais_links_restart", json{{"id", id}}.dump()),
                  json(std::string("Không tìm thấy kết nối ") + id).dump());
    }
    EXPECT_EQ(page_.call("ais_links_restart", "{}"),
              R"("invalid args `id` for command `ais_links_restart`: command ais_links_restart missing required key id")");
}

TEST_F(LinkCommandsTest, ScanWithNetworkDiscoveryOffProbesSerialPortsAgainAndAnswersAtOnce) {
    LinksConfig config = quiet_config();
    config.auto_serial = true;
    start_manager(config, false);
    plug_in_device_without_nmea("/dev/ttyUSB3");
    // The listing count is taken before the scan, so exactly one more listing can be checked
    // afterwards.
    const int listings = fixture_->serial->listings();

    const std::string answer = page_.call("ais_links_scan");
    // "lastScanAt" stays null and "scanning" is false because auto_network is off. The answer
    // comes without any discovery pass.
    EXPECT_EQ(answer.rfind(R"({"autoConnect":true,"scanning":false,"lastScanAt":null,)", 0), 0u) << answer;
    EXPECT_NE(answer.find(R"("id":"serial:/dev/ttyUSB3")"), std::string::npos) << answer;
    EXPECT_EQ(fixture_->serial->listings(), listings + 1);
    EXPECT_EQ(fixture_->passes.load(), 0) << "no discovery pass";
    // The scan forgets every not-NMEA judgement, so the port is probed again.
    EXPECT_TRUE(manager().lock_state()->not_nmea_ports.empty());
}

TEST_F(LinkCommandsTest, ScanWithNetworkDiscoveryOnAnswersAfterThePassWithWhatItFound) {
    // The server listens on 0x7f000032, the address that the link id below writes as 127.0.0.50.
    testing::FakeNmeaServer server(0x7f000032,
                                   {{{0ms, testing::rmc_fix + "\r\n"}}, false, testing::vdm_position + "\r\n", 30ms});
    LinksConfig config = quiet_config();
    config.auto_network = true;
    // tcp_ports holds only the server's port, so the discovery pass probes that one port on the
    // gateway.
    config.tcp_ports = {server.port()};
    // The gateway of this test is a loopback address with the server on it.
    start_manager(config, false, [] { return std::vector<Ipv4Address>{0x7f000032}; },
                  [](const std::shared_ptr<LinksManager>& m) { discovery_scan(m); });

    const std::string answer = page_.call("ais_links_scan");
    const std::string id = "tcp:127.0.0.50:" + std::to_string(server.port());
    // The answer comes only after the pass: "lastScanAt" is now a quoted string, and "scanning" is
    // back to false.
    EXPECT_EQ(answer.rfind(R"({"autoConnect":true,"scanning":false,"lastScanAt":")", 0), 0u) << answer;
    EXPECT_NE(answer.find(R"({"id":")" + id + R"(","kind":"tcp","origin":"auto","label":"TCP 127.0.0.50:)"),
              std::string::npos)
        << answer;
    const auto events = fixture_->log->events();
    // The log shows the discovered link started "with handoff".
    EXPECT_NE(std::find(events.begin(), events.end(), "start " + id + " with handoff"), events.end());
    auto state = manager().lock_state();
    // scanning is a count, not a flag, and it returns to zero once the pass ends.
    EXPECT_EQ(state->scanning, 0u) << "back where it was";
    EXPECT_TRUE(state->discovered.contains(id));
}

TEST_F(LinkCommandsTest, GetConfigAnswersTheConfigurationInForceInFieldOrder) {
    start_manager(links_config_default(), false);
    // The whole text is compared, so both the default values and the order of the keys are pinned.
    EXPECT_EQ(page_.call("ais_links_get_config"),
              R"({"autoConnect":true,"autoUdp":true,"udpPorts":[10110,2000],"autoSerial":true,)"
              R"("serialBauds":[38400,4800,9600,115200],"autoNetwork":true,"tcpPorts":[10110,2000,39150,1456],)"
              R"("extraHosts":[],"sources":[]})");
}

TEST_F(LinkCommandsTest, SetConfigReplacesTheWholeConfigurationOrChangesNothing) {
    LinksConfig config = quiet_config();
    config.sources = {udp_source(41020)};
    start_manager(config, false);

    // A gpsd source with neither host nor port gets both, and an id.
    const std::string status =
        page_.call("ais_links_set_config", R"({"config":{"autoUdp":false,"udpPorts":[],"sources":[{"kind":"gpsd"}]}})");
    EXPECT_EQ(status.rfind(R"({"autoConnect":true,"scanning":false,)", 0), 0u) << status;
    EXPECT_NE(status.find(R"("id":"gpsd:127.0.0.1:2947","kind":"gpsd","origin":"manual")"), std::string::npos)
        << status;
    const std::string gpsd_config = page_.call("ais_links_get_config");
    EXPECT_NE(gpsd_config.find(
                  R"("sources":[{"id":"gpsd:127.0.0.1:2947","kind":"gpsd","enabled":true,"host":"127.0.0.1",)"
                  R"("port":2947,"path":null,"baud":null,"label":null}])"),
              std::string::npos)
        << gpsd_config;
    // This copy of the file lets the test check that none of the four refused calls below writes
    // anything.
    const std::string file_before = read_file_text(config_file());

    // Refused by the checks of the sources, or by the reader: nothing changes.
    EXPECT_EQ(page_.call("ais_links_set_config", R"({"config":{"sources":[{"kind":"udp"}]}})"),
              R"("Nguồn UDP \"mới\" cần số cổng từ 1 đến 65535")");
    const std::string usb = page_.call("ais_links_set_config", R"({"config":{"sources":[{"kind":"usb"}]}})");
    EXPECT_EQ(usb.rfind(R"("invalid args `config` for command `ais_links_set_config`: unknown variant `usb`)", 0), 0u)
        << usb;
    // A duplicate key is refused by the reader instead of the last value being taken.
    EXPECT_EQ(page_.call("ais_links_set_config", R"({"config":{"autoUdp":true,"autoUdp":false}})"),
              R"("invalid args `config` for command `ais_links_set_config`: duplicate field `autoUdp`")");
    EXPECT_EQ(page_.call("ais_links_set_config", "{}"),
              R"("invalid args `config` for command `ais_links_set_config`: command ais_links_set_config missing required key config")");
    EXPECT_EQ(read_file_text(config_file()), file_before);
    EXPECT_EQ(page_.call("ais_links_get_config"), gpsd_config);

    // An empty object: every key takes its default, so the manual sources go.
    const std::string defaults = page_.call("ais_links_set_config", R"({"config":{}})");
    EXPECT_EQ(defaults.rfind(R"({"autoConnect":true,"scanning":false,)", 0), 0u) << defaults;
    EXPECT_EQ(links_config_compact_text(current_links_config(manager())),
              links_config_compact_text(links_config_default()));
    EXPECT_EQ(read_file_text(config_file()), links_config_file_text(links_config_default()));
    EXPECT_FALSE(fixture_->handle("gpsd:127.0.0.1:2947"));
}

TEST_F(LinkCommandsTest, StatusAnswersTheSnapshotInItsKeyOrder) {
    LinksConfig config = quiet_config();
    config.sources = {udp_source(41030)};
    start_manager(config, false);
    fixture_->start();
    EXPECT_EQ(page_.call("ais_links_status"),
              R"({"autoConnect":true,"scanning":false,"lastScanAt":null,"links":[{"id":"udp:41030","kind":"udp",)"
              R"("origin":"manual","label":"UDP 41030","endpoint":"0.0.0.0:41030","state":"starting","enabled":true,)"
              R"("sentences":0,"badChecksum":0,"aisMessages":0,"gpsFixes":0,"ratePerMin":0,"lastMessageAt":null,)"
              R"("connectedSince":null,"lastError":null,"retryInSec":null}],"serialPorts":[],"sentencesPerMin":0,)"
              R"("targetsLive":0})");
}

TEST(LinkCommandsWithoutLinks, EveryLinkCommandIsRefusedUntilTheStateIsManaged) {
    sondrel::testing::FakeApp app;
    sondrel::testing::PageCaller page(app);
    for (const char* command : {"ais_links_status", "ais_links_get_config", "ais_links_set_config", "ais_links_scan",
                                "ais_links_restart", "listen_udp", "stop_udp"}) {
        // The arguments hold the keys every command needs, so the refusal cannot come from a
        // missing argument. The state check answers first.
        EXPECT_EQ(page.call(command, R"({"port":1,"id":"x","config":{}})"),
                  json(std::string("state not managed for field `links` on command `") + command +
                       "`. You must call `.manage()` before using this command")
                      .dump());
    }
}

}  // namespace
}  // namespace sondrel::links
