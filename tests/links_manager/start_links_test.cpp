// start_links as scenarios: which links a configuration gives (ids, labels,
// endpoints, origins), what survives a change, the order of an old and a new
// thread of one id, restarts of ended threads, failed starts and hand-offs.
#include "links_manager/manager_test_support.hpp"

#include "links/link_ids.hpp"

namespace sondrel::links::testing {
namespace {

using Events = std::vector<std::string>;

// A configuration with auto_connect turned off, so that only manual sources give links and the
// automatic UDP listeners stay out of the logs these scenarios check.
LinksConfig no_auto() {
    LinksConfig config;
    config.auto_connect = false;
    return config;
}

// With no sources, the two automatic UDP listeners appear, bound to every IPv4 address. Right
// after start() each one is enabled and still Starting, because its thread has not yet reported.
TEST(StartLinks, DefaultConfigurationGivesTheTwoUdpListeners) {
    ManagerFixture f;
    f.start();
    EXPECT_EQ(f.link_ids(), (Events{"udp:10110", "udp:2000"}));
    for (auto [id, label, endpoint] : {std::tuple{"udp:10110", "UDP 10110", "0.0.0.0:10110"},
                                       std::tuple{"udp:2000", "UDP 2000", "0.0.0.0:2000"}}) {
        auto handle = f.handle(id);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->label, label);
        EXPECT_EQ(handle->origin, LinkOrigin::Auto);
        EXPECT_TRUE(handle->enabled);
        EXPECT_EQ(handle->snapshot().endpoint, endpoint);
        EXPECT_EQ(handle->snapshot().state, LinkState::Starting);
    }
    // The recording starter logs one "start" per spawned thread. Waiting for both entries first
    // keeps the exact check below from racing the threads.
    EXPECT_TRUE(wait_until([&] { return f.log->events().size() == 2; }));
    // Nothing changed: nothing is started or stopped.
    f.start();
    // Two more calls with an unchanged configuration must spawn and stop nothing. The 20 ms sleep
    // gives a wrongly spawned thread time to show up in the log.
    f.start();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.log->events(), (Events{"start udp:10110", "start udp:2000"}));
}

TEST(StartLinks, ManualSourcesComeFirstAndKeepTheirId) {
    LinksConfig config;
    config.sources = {manual(LinkKind::Udp, std::nullopt, 10110, false),
                      manual(LinkKind::Udp, std::nullopt, 10110, true),  // same id: ignored
                      manual(LinkKind::Gpsd, std::nullopt, std::nullopt),
                      manual(LinkKind::Tcp, "::1", 10110),
                      manual(LinkKind::Tcp, "192.168.1.20", 10110),
                      manual(LinkKind::Tcp, "127.0.0.1", 10110),
                      manual(LinkKind::Tcp, "nmea.local", 10110),
                      manual(LinkKind::Tcp, std::nullopt, 10110),  // no host: no link
                      manual(LinkKind::Udp, std::nullopt, 0)};      // no port: no link
    ManagerFixture f(config);
    f.start();
    EXPECT_EQ(f.link_ids(), (Events{"gpsd:127.0.0.1:2947", "tcp:127.0.0.1:10110", "tcp:192.168.1.20:10110",
                                    "tcp:::1:10110", "tcp:nmea.local:10110", "udp:10110", "udp:2000"}));
    // The winning udp:10110 source is disabled, so it stays Manual and Stopped and has no thread
    // at all, although an enabled duplicate and an automatic listener share its id.
    const auto disabled = f.handle("udp:10110");
    EXPECT_EQ(disabled->origin, LinkOrigin::Manual);
    EXPECT_FALSE(disabled->enabled);
    EXPECT_EQ(disabled->snapshot().state, LinkState::Stopped);
    EXPECT_FALSE(f.manager->lock_state()->links.at("udp:10110").thread);

    struct Label {
        const char* id;
        const char* label;
        const char* endpoint;
    };
    // A private 192.168 address is labelled "WiFi", while loopback, IPv6 and host names are
    // labelled "TCP". An IPv6 host is bracketed in the label and endpoint but bare in the id,
    // which gives "tcp:::1:10110".
    for (const Label& l : {Label{"gpsd:127.0.0.1:2947", "gpsd 127.0.0.1:2947", "127.0.0.1:2947"},
                           Label{"tcp:::1:10110", "TCP [::1]:10110", "[::1]:10110"},
                           Label{"tcp:192.168.1.20:10110", "WiFi 192.168.1.20:10110", "192.168.1.20:10110"},
                           Label{"tcp:127.0.0.1:10110", "TCP 127.0.0.1:10110", "127.0.0.1:10110"},
                           Label{"tcp:nmea.local:10110", "TCP nmea.local:10110", "nmea.local:10110"}}) {
        EXPECT_EQ(f.handle(l.id)->label, l.label);
        EXPECT_EQ(f.handle(l.id)->snapshot().endpoint, l.endpoint);
        EXPECT_EQ(f.handle(l.id)->origin, LinkOrigin::Manual);
    }
    // Six starts come from the five enabled manual links plus automatic udp:2000. No start of
    // udp:10110 proves the disabled link was never spawned.
    EXPECT_TRUE(wait_until([&] { return f.log->events().size() == 6; }));
    const auto events = f.log->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "start udp:10110"), 0);
}

TEST(StartLinks, DefaultLabels) {
    const std::vector<SerialDevice> ports = {usb_device("/dev/ttyS9")};
    struct Case {
        LinkSpec spec;
        const char* label;
    };
    const Case cases[] = {
        {LinkSpec::udp(2000), "UDP 2000"},
        {LinkSpec::gpsd("::1", 2947), "gpsd [::1]:2947"},
        {LinkSpec::tcp("10.0.0.5", 1), "WiFi 10.0.0.5:1"},
        {LinkSpec::tcp("172.32.0.1", 1), "TCP 172.32.0.1:1"},
        {LinkSpec::tcp("127.0.0.2", 1), "TCP 127.0.0.2:1"},
        {LinkSpec::tcp("010.0.0.5", 1), "TCP 010.0.0.5:1"},
        {LinkSpec::serial("/dev/ttyS9", {}, 4800), "USB ttyS9"},     // listed as a USB device
        {LinkSpec::serial("/dev/ttyACM3", {}, 0), "USB ttyACM3"},  // a candidate by name
        {LinkSpec::serial("/dev/ttyS1/", {}, 0), "Cổng ttyS1"},
        {LinkSpec::serial("/dev/ttyS0", {}, 0), "Cổng ttyS0"},
        {LinkSpec::serial("COM3", {}, 0), "Cổng COM3"},
        {LinkSpec::serial("C:\\ports\\COM4", {}, 0), "Cổng COM4"},
    };
    // The link id is streamed as the failure message, so a mismatch names its case.
    for (const Case& c : cases) EXPECT_EQ(default_label(c.spec, ports), c.label) << link_id(c.spec);
}

// A manual serial source with a baud keeps just that baud. One with baud 0 takes the whole
// serial_bauds list, and its endpoint shows the first entry, 9600. Listed devices become Auto
// links unless they are in not_nmea_ports. ttyUSB7 is both listed and manual, and stays Manual.
TEST(StartLinks, SerialSpecsAndAutomaticDevices) {
    LinksConfig config;
    config.auto_udp = false;
    config.serial_bauds = {9600, 4800};
    config.sources = {manual_serial("/dev/ttyUSB7", 4800), manual_serial("/dev/ttyUSB8", 0)};
    ManagerFixture f(config);
    {
        // start_links runs by hand under the state lock, so serial_ports and not_nmea_ports are in
        // place before links are built and the result is read in the same critical section.
        auto state = f.manager->lock_state();
        state->serial_ports = {usb_device("/dev/ttyUSB7"), usb_device("/dev/ttyACM0"), usb_device("/dev/ttyACM1")};
        state->not_nmea_ports = {"/dev/ttyACM1"};
        start_links(*f.manager, *state);
        EXPECT_EQ(state->links.at("serial:/dev/ttyUSB7").spec, LinkSpec::serial("/dev/ttyUSB7", {}, 4800));
        EXPECT_EQ(state->links.at("serial:/dev/ttyUSB8").spec, LinkSpec::serial("/dev/ttyUSB8", {9600, 4800}, 0));
        EXPECT_EQ(state->links.at("serial:/dev/ttyACM0").origin, LinkOrigin::Auto);
        EXPECT_EQ(state->links.at("serial:/dev/ttyUSB7").origin, LinkOrigin::Manual);
        EXPECT_FALSE(state->links.contains("serial:/dev/ttyACM1"));
    }
    EXPECT_EQ(f.handle("serial:/dev/ttyUSB7")->snapshot().endpoint, "/dev/ttyUSB7 @ 4800");
    EXPECT_EQ(f.handle("serial:/dev/ttyUSB8")->snapshot().endpoint, "/dev/ttyUSB8 @ 9600");
    EXPECT_EQ(f.handle("serial:/dev/ttyACM0")->label, "USB ttyACM0");

    // Without autoConnect only the manual sources remain.
    f.manager->lock_state()->config.auto_connect = false;
    // With auto_connect now off in the live configuration, start() drops the automatic ttyACM0
    // link and keeps the two manual ones.
    f.start();
    EXPECT_EQ(f.link_ids(), (Events{"serial:/dev/ttyUSB7", "serial:/dev/ttyUSB8"}));
}

// A label edit alone keeps the very same handle with its old label, so the link is not restarted.
// A port edit changes the id from udp:5000 to udp:5001, so the old link goes and its thread waits
// in retired_threads until it ends.
TEST(StartLinks, LabelChangeKeepsTheLinkPortChangeReplacesIt) {
    LinksConfig config = no_auto();
    config.sources = {manual(LinkKind::Udp, std::nullopt, 5000)};
    ManagerFixture f(config);
    f.start();
    const auto first = f.handle("udp:5000");
    f.manager->lock_state()->config.sources[0].label = "Cầu tàu";
    f.start();
    EXPECT_EQ(f.handle("udp:5000"), first);  // kept, with its old label
    EXPECT_EQ(f.handle("udp:5000")->label, "UDP 5000");

    f.manager->lock_state()->config.sources[0].port = 5001;
    f.start();
    EXPECT_EQ(f.link_ids(), (Events{"udp:5001"}));
    EXPECT_TRUE(f.manager->lock_state()->retired_threads.contains("udp:5000"));
    EXPECT_TRUE(wait_until([&] {
        const auto events = f.log->events();
        return std::count(events.begin(), events.end(), "end udp:5000") == 1;
    }));
}

// New serial_bauds change the spec of this baud-0 source but not its id, so old and new threads
// share one id. The four events are the first start, the old end, the new start marked "after
// previous", and finally "previous ended". Once the handover is done, no retired entry remains for
// the id.
TEST(StartLinks, ANewThreadOfOneIdStartsAfterTheOldOneEnded) {
    LinksConfig config = no_auto();
    config.sources = {manual_serial("/dev/ttyUSB0", 0)};
    ManagerFixture f(config);
    f.start();
    ASSERT_TRUE(wait_until([&] { return f.log->events() == Events{"start serial:/dev/ttyUSB0"}; }));
    f.manager->lock_state()->config.serial_bauds = {4800};
    f.start();
    ASSERT_TRUE(wait_until([&] { return f.log->events().size() == 4; }));
    // The old thread may end before or after the new one is started, but the
    // new one goes on only once the old one has ended.
    const Events events = f.log->events();
    EXPECT_EQ(events.front(), "start serial:/dev/ttyUSB0");
    EXPECT_EQ(events.back(), "previous ended serial:/dev/ttyUSB0");
    EXPECT_EQ(std::count(events.begin(), events.end(), "start serial:/dev/ttyUSB0 after previous"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "end serial:/dev/ttyUSB0"), 1);
    EXPECT_FALSE(f.manager->lock_state()->retired_threads.contains("serial:/dev/ttyUSB0"));
}

// Disabling keeps the id with a Stopped handle and retires nothing. Enabling again spawns a plain
// new thread that is not chained after the old one. The log then holds start, end and start.
TEST(StartLinks, DisablingDropsTheOldHandleEnablingStartsAtOnce) {
    LinksConfig config = no_auto();
    config.sources = {manual(LinkKind::Tcp, "127.0.0.1", 9)};
    ManagerFixture f(config);
    f.start();
    f.manager->lock_state()->config.sources[0].enabled = false;
    f.start();
    EXPECT_FALSE(f.manager->lock_state()->retired_threads.contains("tcp:127.0.0.1:9"));
    EXPECT_EQ(f.handle("tcp:127.0.0.1:9")->snapshot().state, LinkState::Stopped);
    f.manager->lock_state()->config.sources[0].enabled = true;
    f.start();
    ASSERT_TRUE(wait_until([&] { return f.log->events().size() == 3; }));
    const auto events = f.log->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "start tcp:127.0.0.1:9"), 2);  // never "after previous"
    EXPECT_EQ(std::count(events.begin(), events.end(), "end tcp:127.0.0.1:9"), 1);
}

// end_at_once makes both recording threads finish as soon as they start. The next start() replaces
// the finished UDP link, but leaves alone the serial link that found no NMEA.
TEST(StartLinks, EndedThreadIsRestartedUnlessNotNmea) {
    LinksConfig config = no_auto();
    config.sources = {manual(LinkKind::Udp, std::nullopt, 5000), manual_serial("/dev/ttyUSB0", 4800)};
    ManagerFixture f(config);
    f.log->end_at_once("udp:5000");
    f.log->end_at_once("serial:/dev/ttyUSB0");
    f.start();
    const auto udp = f.handle("udp:5000");
    // A count of 7 on the first handle makes the 0 on its replacement show that a new handle was
    // made rather than the old one reused.
    udp->lock_status()->sentences = 7;
    f.handle("serial:/dev/ttyUSB0")->lock_status()->not_nmea = true;
    ASSERT_TRUE(wait_until([&] {
        auto state = f.manager->lock_state();
        return state->links.at("udp:5000").thread->is_finished() &&
               state->links.at("serial:/dev/ttyUSB0").thread->is_finished();
    }));
    f.start();
    EXPECT_NE(f.handle("udp:5000"), udp);
    EXPECT_EQ(f.handle("udp:5000")->snapshot().sentences, 0u);
    EXPECT_TRUE(f.handle("serial:/dev/ttyUSB0")->snapshot().not_nmea);  // the same link, not restarted
}

// With fail set, spawning fails and the handle shows Error with the starter's message. A later
// start() with fail cleared keeps that same handle and logs no start.
TEST(StartLinks, FailedStartShowsTheErrorAndIsNotRetried) {
    LinksConfig config = no_auto();
    config.sources = {manual(LinkKind::Udp, std::nullopt, 5000)};
    ManagerFixture f(config);
    f.log->fail = true;
    f.start();
    const auto handle = f.handle("udp:5000");
    const auto status = handle->snapshot();
    EXPECT_EQ(status.state, LinkState::Error);
    EXPECT_EQ(status.last_error, "Không khởi động được kết nối: Resource temporarily unavailable (os error 11)");
    f.log->fail = false;
    f.start();
    EXPECT_EQ(f.handle("udp:5000"), handle);
    EXPECT_TRUE(f.log->events().empty());
}

// The handoff whose id matches a discovered spec goes to that new link's thread, which logs "with
// handoff". The other handoff has no link and is dropped. Three starts means the two default UDP
// listeners plus the TCP link.
TEST(StartLinks, HandoffsGoToTheirNewLinkAndTheRestAreDropped) {
    ManagerFixture f(links_config_default());
    {
        auto state = f.manager->lock_state();
        state->discovered.emplace("tcp:10.0.0.9:10110", LinkSpec::tcp("10.0.0.9", 10110));
        state->handoffs.emplace("tcp:10.0.0.9:10110", Handoff("$GP", TcpConnection()));
        state->handoffs.emplace("tcp:10.0.0.8:10110", Handoff("", TcpConnection()));
        start_links(*f.manager, *state);
        EXPECT_TRUE(state->handoffs.empty());
        EXPECT_EQ(state->links.at("tcp:10.0.0.9:10110").origin, LinkOrigin::Auto);
    }
    EXPECT_EQ(f.handle("tcp:10.0.0.9:10110")->label, "WiFi 10.0.0.9:10110");
    ASSERT_TRUE(wait_until([&] { return f.log->events().size() == 3; }));
    const auto events = f.log->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "start tcp:10.0.0.9:10110 with handoff"), 1);
}

// The shutdown flag follows the last LinksState copy. When the registered state goes, the flag
// stays false while a command's copy lives, and it turns true when that copy is destroyed.
TEST(LinksState, LastReleaseOfTheGuardSetsShutdown) {
    ManagerFixture f;
    {
        LinksState command_copy;
        {
            const LinksState registered = make_links_state(f.manager);
            command_copy = registered;  // a command's own copy
        }
        EXPECT_FALSE(f.options->shutdown);  // the registered state is gone, the copy holds on
    }
    EXPECT_TRUE(f.options->shutdown);
}

// current_links_config returns a configuration equal to the one the fixture was built with,
// including fields such as extra_hosts.
TEST(CurrentLinksConfig, IsACopyOfTheConfigurationInForce) {
    LinksConfig config;
    config.extra_hosts = {"10.0.0.5"};
    ManagerFixture f(config);
    EXPECT_EQ(current_links_config(*f.manager), config);
}

}  // namespace
}  // namespace sondrel::links::testing
