// The status snapshot and its JSON answer as exact texts: key order, nulls,
// retryInSec rounding, the one-minute rate window, the sort order, inUse and
// notNmea of the serial devices, and the UDP port that is listening.
#include "links_manager/manager_test_support.hpp"

#include "links/links_status.hpp"
#include "links/links_status_json.hpp"
#include "store/ais_ingest.hpp"

namespace sondrel::links::testing {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A manual, enabled TCP handle for h:1 whose status starts outside the Retrying state; the tests
// that need Retrying set it on the status themselves.
LinkHandle retrying_handle() {
    return LinkHandle("tcp:h:1", "TCP h:1", LinkOrigin::Manual, true, LinkKind::Tcp, "h:1");
}

// retry_seconds_left counts whole milliseconds left and rounds them up to seconds: 2000 ms 400 µs
// drops the 400 µs and gives 2, 2001 ms gives 3, 1 ms gives 1, while 999 µs is under one
// millisecond and gives 0, as do a deadline of now and one already past.
TEST(LinkStatus, RetryInSecondsRoundsUpWholeMilliseconds) {
    const MonotonicTime now = MonotonicClock::now();
    struct Case {
        MonotonicClock::duration left;
        std::uint32_t seconds;
    };
    const Case cases[] = {{milliseconds(2000) + microseconds(400), 2},
                          {milliseconds(2001), 3},
                          {milliseconds(1), 1},
                          {microseconds(999), 0},
                          {milliseconds(0), 0},
                          {milliseconds(-5000), 0}};
    for (const Case& c : cases) EXPECT_EQ(retry_seconds_left(now + c.left, now), c.seconds);

    LinkHandle handle = retrying_handle();
    // The deadline alone gives no countdown: link_status_at reports retry_in_sec only while the
    // state is Retrying and retry_at is set, and it is null in the JSON otherwise.
    handle.lock_status()->retry_at = now + milliseconds(2001);
    EXPECT_FALSE(link_status_at(handle, now, 0).retry_in_sec);  // not retrying: null
    handle.lock_status()->state = LinkState::Retrying;
    EXPECT_EQ(link_status_at(handle, now, 0).retry_in_sec, 3u);
    handle.lock_status()->retry_at.reset();
    EXPECT_FALSE(link_status_at(handle, now, 0).retry_in_sec);
}

// The rate window is the sixty seconds s - 59 through s, kept in one slot per second; a slot is
// counted only when the second it holds lies in that window.
TEST(LinkStatus, RateCountsTheLastSixtySeconds) {
    LinkHandle handle = retrying_handle();
    const std::uint64_t s = 1000;
    {
        auto status = handle.lock_status();
        count_rate(*status, s, 5);
        count_rate(*status, s - 59, 7);
        // s - 61 shares the slot of s - 1 but falls outside the window, so the expected 12 is 5 at
        // s plus 7 at s - 59 and leaves out the 100.
        count_rate(*status, s - 61, 100);  // slot of s - 1, an older second
    }
    EXPECT_EQ(link_status_at(handle, MonotonicClock::now(), s).rate_per_min, 12u);
    LinkHandle other = retrying_handle();
    // s - 60 is one second before the window's first second, so its 9 is left out.
    count_rate(*other.lock_status(), s - 60, 9);
    count_rate(*other.lock_status(), s + 1, 9);  // a second after now is not counted
    EXPECT_EQ(link_status_at(other, MonotonicClock::now(), s).rate_per_min, 0u);
}

// Kinds come first in the order serial, TCP, gpsd, UDP, then the ids within each kind. The
// expected list puts the bare "tcp:" before "tcp:a" and the two-byte UTF-8 id after "tcp:b", as a
// compare on unsigned bytes would.
TEST(LinksStatus, SortedBySerialTcpGpsdUdpThenId) {
    std::vector<LinkStatus> links;
    for (auto [id, kind] : {std::pair{"tcp:b", LinkKind::Tcp}, std::pair{"serial:x", LinkKind::Serial},
                            std::pair{"udp:1", LinkKind::Udp}, std::pair{"tcp:a", LinkKind::Tcp},
                            std::pair{"gpsd:z", LinkKind::Gpsd}, std::pair{"tcp:", LinkKind::Tcp},
                            std::pair{"tcp:\xC3\xA9", LinkKind::Tcp}}) {
        LinkStatus link;
        link.id = id;
        link.kind = kind;
        links.push_back(link);
    }
    sort_link_statuses(links);
    std::vector<std::string> ids;
    for (const auto& link : links) ids.push_back(link.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"serial:x", "tcp:", "tcp:a", "tcp:b", "tcp:\xC3\xA9", "gpsd:z", "udp:1"}));
}

// The whole answer is checked as one string, so key order, null fields and number formatting must
// all match byte for byte.
TEST(LinksStatus, ExactJson) {
    LinksConfig config;
    config.auto_udp = false;
    config.auto_network = false;
    // With automatic UDP and network discovery off, the links are only these three manual sources.
    config.sources = {manual(LinkKind::Udp, std::nullopt, 5000), manual_serial("/dev/ttyUSB0", 4800),
                      manual_serial("/dev/ttyUSB1", 4800)};
    ManagerFixture f(config);
    {
        auto state = f.manager->lock_state();
        SerialDevice bluetooth;
        bluetooth.path = "/dev/ttyUSB1";
        bluetooth.kind = SerialKind::Bluetooth;
        SerialDevice hidden;
        hidden.path = "/dev/x";  // refused by the path filter: not shown
        // The expected serialPorts list shows ttyUSB0 and ttyUSB1 but not /dev/x. vid and pid from
        // usb_device are written in decimal: 0x10C4 is 4292 and 0xEA60 is 60000.
        state->serial_ports = {usb_device("/dev/ttyUSB0"), bluetooth, hidden};
        state->not_nmea_ports = {"/dev/ttyUSB1"};
        // This is turned off in the manager's own configuration before the links start, so the
        // links started are the three manual ones the expected text lists.
        state->config.auto_serial = false;
        start_links(*f.manager, *state);
        state->last_scan_at = UtcTime(std::chrono::milliseconds(1'740'801'906'789));
    }
    {
        auto udp = f.handle("udp:5000")->lock_status();
        udp->state = LinkState::Listening;
        udp->sentences = 12;
        udp->bad_checksum = 1;
        udp->ais_messages = 10;
        udp->gps_fixes = 2;
        udp->last_message_at = UtcTime(std::chrono::milliseconds(1'740'801'906'789));
        udp->connected_since = UtcTime(std::chrono::milliseconds(1'740'801'900'000));
        // Counted at the current monotonic second, so the 3 falls inside the window. In the
        // expected text it is both this link's ratePerMin and the top-level sentencesPerMin.
        count_rate(*udp, monotonic_seconds(), 3);
    }
    {
        auto serial = f.handle("serial:/dev/ttyUSB1")->lock_status();
        serial->state = LinkState::Error;
        // The quotes come out escaped and the Vietnamese text passes through unescaped as UTF-8.
        // With the Error state, retryInSec stays null.
        serial->last_error = "Không thấy cổng \"x\"";
    }
    // In the expected text, ttyUSB0, whose link is starting, is inUse, while ttyUSB1, whose link
    // is in error, is not, though both have manual links. notNmea is true only for the path listed
    // in not_nmea_ports.
    const std::string expected =
        R"({"autoConnect":true,"scanning":false,"lastScanAt":"2025-03-01T04:05:06.789Z","links":[)"
        R"({"id":"serial:/dev/ttyUSB0","kind":"serial","origin":"manual","label":"USB ttyUSB0",)"
        R"("endpoint":"/dev/ttyUSB0 @ 4800","state":"starting","enabled":true,"sentences":0,"badChecksum":0,)"
        R"("aisMessages":0,"gpsFixes":0,"ratePerMin":0,"lastMessageAt":null,"connectedSince":null,)"
        R"("lastError":null,"retryInSec":null},)"
        R"({"id":"serial:/dev/ttyUSB1","kind":"serial","origin":"manual","label":"USB ttyUSB1",)"
        R"("endpoint":"/dev/ttyUSB1 @ 4800","state":"error","enabled":true,"sentences":0,"badChecksum":0,)"
        R"("aisMessages":0,"gpsFixes":0,"ratePerMin":0,"lastMessageAt":null,"connectedSince":null,)"
        R"("lastError":"Không thấy cổng \"x\"","retryInSec":null},)"
        R"({"id":"udp:5000","kind":"udp","origin":"manual","label":"UDP 5000","endpoint":"0.0.0.0:5000",)"
        R"("state":"listening","enabled":true,"sentences":12,"badChecksum":1,"aisMessages":10,"gpsFixes":2,)"
        R"("ratePerMin":3,"lastMessageAt":"2025-03-01T04:05:06.789Z","connectedSince":"2025-03-01T04:05:00.000Z",)"
        R"("lastError":null,"retryInSec":null}],)"
        R"("serialPorts":[{"path":"/dev/ttyUSB0","kind":"usb","vid":4292,"pid":60000,)"
        R"("product":"CP2102 USB to UART","manufacturer":null,"serialNumber":null,"inUse":true,"notNmea":false},)"
        R"({"path":"/dev/ttyUSB1","kind":"bluetooth","vid":null,"pid":null,"product":null,"manufacturer":null,)"
        R"("serialNumber":null,"inUse":false,"notNmea":true}],"sentencesPerMin":3,"targetsLive":0})";
    EXPECT_EQ(serialize_links_status(links_status(*f.manager)), expected);
}

TEST(LinksStatus, ScanningLiveTargetsAndBadText) {
    LinksConfig config;
    config.auto_connect = false;
    ManagerFixture f(config);
    AisDecoderState decoder;
    // One position report makes one live target in the store, which targets_live then counts.
    auto ingested = ingest_nmea_text(f.store, decoder, "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A\n");
    ASSERT_TRUE(ingested.ok()) << ingested.error();
    auto status = links_status(*f.manager);
    EXPECT_EQ(status.targets_live, 1u);
    EXPECT_FALSE(status.scanning);
    // scanning is a count, and any nonzero count is reported as true.
    f.manager->lock_state()->scanning = 1;
    EXPECT_TRUE(links_status(*f.manager).scanning);

    LinksStatus bad;
    LinkStatus link;
    // An invalid UTF-8 byte is written as the replacement character U+FFFD rather than passed
    // through or rejected.
    link.label = "bad \xFF";
    bad.links = {link};
    EXPECT_NE(serialize_links_status(bad).find(R"("label":"bad �")"), std::string::npos);
}

TEST(ListeningUdpPort, FirstCandidateWhoseLinkListens) {
    LinksConfig config;
    // The candidates are the automatic ports 10110 and 2000 plus the manual 2000. The disabled
    // manual 7000 is never expected as an answer.
    config.udp_ports = {10110, 2000};
    config.sources = {manual(LinkKind::Udp, std::nullopt, 2000), manual(LinkKind::Udp, std::nullopt, 7000, false)};
    ManagerFixture f(config);
    f.start();
    // No link listens yet, so the answer is empty.
    EXPECT_FALSE(listening_udp_port(*f.manager));
    f.handle("udp:10110")->lock_status()->state = LinkState::Listening;  // udp:2000 still starting
    EXPECT_EQ(listening_udp_port(*f.manager), 10110);
    f.handle("udp:2000")->lock_status()->state = LinkState::Listening;
    // Once both listen the answer is 2000, so 2000 ranks before 10110 among the candidates even
    // though udp_ports lists 10110 first.
    EXPECT_EQ(listening_udp_port(*f.manager), 2000);
}

}  // namespace
}  // namespace sondrel::links::testing
