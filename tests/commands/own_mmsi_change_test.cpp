// The own MMSI corrected or cleared while the GPS keeps feeding, end to
// end: a real UDP link on loopback run by the supervisor, the command that
// changes the setting, and the live picture the map reads. A vessel of the
// feed once taken for the own one must be an ordinary vessel again, placed
// by its own AIS positions only (never listed where the GPS put the own
// ship), and the GPS fixes must go to the new own MMSI
// (or, cleared, to the own ship's stand-in) at once, not after the
// supervisor's next refresh. A former own MMSI that only the GPS ever
// reported is the own ship's former identity, never a second vessel beside
// it, until a real vessel of that MMSI speaks.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/ais_state.hpp"
#include "lib/commands/ais_commands.hpp"
#include "links/links_supervisor.hpp"
#include "links_manager/manager_test_support.hpp"
#include "nmea/ais_payload_builder.hpp"
#include "sqlite/row_reading.hpp"
#include "store/ais_queries.hpp"
#include "time/store_time.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;
using links::testing::ManagerFixture;
using sondrel::testing::wait_until;

// The sample log's class A vessel (MMSI 371798000 at 48.38 N, 123.40 W)
// first taken for the own one; the own vessel's GPS is at 38.11 N.
constexpr std::uint32_t kBroadcasting = 371798000;
constexpr std::uint32_t kCorrected = 574999999;
constexpr double kAisLat = 48.381633;
constexpr double kGpsLat = 38.110494;

// A class A position report of `mmsi` at `lat` N, 10.25 E.
std::string vdm_position_of(std::uint32_t mmsi, double lat) {
    ais_test::ClassAFields fields;
    fields.mmsi = mmsi;
    fields.lat = static_cast<std::int64_t>(lat * 600'000);
    fields.lon = static_cast<std::int64_t>(10.25 * 600'000);
    return ais_test::class_a_report(fields).sentence();
}

// A type 5 static and voyage report of `mmsi` named `name`, in the two
// sentences a class A transponder sends it in.
std::vector<std::string> vdm_static_of(std::uint32_t mmsi, std::string_view name) {
    ais_test::AisPayloadBuilder b;
    b.bits(5, 6).bits(0, 2).bits(mmsi, 30).bits(0, 2).bits(0, 30).text("", 7).text(name, 20);
    b.zeros(424 - b.size());
    const std::string armour = b.armour();  // 71 characters, the last with 2 fill bits
    return {ais_test::with_checksum("!AIVDM,2,1,3,A," + armour.substr(0, 60) + ",0"),
            ais_test::with_checksum("!AIVDM,2,2,3,A," + armour.substr(60) + "," + std::to_string(b.fill_bits()))};
}

// The entry of `mmsi` among the live answer's targets, or null.
nlohmann::ordered_json live_target(const nlohmann::ordered_json& live, std::uint32_t mmsi) {
    for (const auto& target : live["targets"]) {
        if (target["mmsi"] == mmsi) return target;
    }
    return nullptr;
}

class UdpSender {
public:
    explicit UdpSender(std::uint16_t port)
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)), to_(sondrel::testing::loopback_address(port)) {}
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    ~UdpSender() { ::close(fd_); }
    void send(const std::string& sentence) {
        const std::string datagram = sentence + "\r\n";
        ASSERT_EQ(::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                           sizeof to_),
                  static_cast<ssize_t>(datagram.size()));
    }

private:
    int fd_;
    sockaddr_in to_;
};

links::LinksConfig one_udp_port(std::uint16_t port) {
    links::LinksConfig config;
    config.udp_ports = {port};
    config.auto_serial = false;
    config.auto_network = false;
    return config;
}

links::LinkTimings timings() {
    links::LinkTimings timings = links::testing::short_timings();
    // The supervisor reads the setting at its start and then not again
    // within the test: the change must reach the links through the command.
    timings.own_mmsi_refresh_interval = 1h;
    return timings;
}

class OwnMmsiChange : public ::testing::Test {
protected:
    void SetUp() override {
        // Set long ago, as the supervisor finds it when the program starts.
        ASSERT_TRUE(store_own_mmsi(f_.store, kBroadcasting).ok());
        auto supervisor = links::start_supervisor(f_.manager);
        ASSERT_TRUE(supervisor) << supervisor.error();
        supervisor_ = std::move(supervisor).value();
        ASSERT_TRUE(wait_until([&] {
            const auto link = f_.handle("udp:" + std::to_string(port_));
            return link && link->snapshot().state == links::LinkState::Listening;
        })) << "waited for the UDP link to listen";
    }
    void TearDown() override {
        f_.options->shutdown = true;
        supervisor_.join();
    }

    std::optional<AisTarget> row(std::uint32_t mmsi) {
        for (const AisTarget& target : links::testing::stored_targets(f_.store)) {
            if (target.mmsi == mmsi) return target;
        }
        return std::nullopt;
    }
    // The stored name of `mmsi`, also of a vessel without a position.
    std::optional<std::string> stored_name(std::uint32_t mmsi) {
        auto guard = lock_ais_store(f_.store);
        if (!guard) return std::nullopt;
        auto statement = guard->db().prepare("SELECT name FROM ais_targets WHERE mmsi = " + std::to_string(mmsi));
        if (!statement) return std::nullopt;
        auto name = first_row_text(*statement);
        return name ? *name : std::nullopt;
    }
    bool row_at(std::uint32_t mmsi, double lat) {
        const auto target = row(mmsi);
        return target && std::abs(target->lat - lat) < 1e-5;
    }
    // Sends the GPS fix until one is stored under `mmsi` (a report is due
    // 2 s after the link's last one).
    bool gps_fix_reaches(std::uint32_t mmsi) {
        return wait_until([&] {
            sender_.send(links::testing::rmc_fix);
            return wait_until([&] { return row_at(mmsi, kGpsLat); }, 100ms);
        });
    }
    nlohmann::ordered_json live() {
        auto answer = ais_live(links_, 30.0);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : nlohmann::ordered_json(nullptr);
    }

    const std::uint16_t port_ = sondrel::testing::free_port(SOCK_DGRAM);
    ManagerFixture f_{one_udp_port(port_), timings(), {}, links::spawn_link_thread};
    links::LinksState links_ = links::make_links_state(f_.manager);
    AisState ais_{f_.store};
    UdpSender sender_{port_};
    links::ThreadHandle supervisor_;
};

TEST_F(OwnMmsiChange, FormerOwnVesselIsOrdinaryAgainAndFixesFollowAtOnce) {
    // The mistake as it was on screen: the GPS fix went under the
    // broadcasting vessel, which the live picture shows as the own ship.
    sender_.send(links::testing::rmc_fix);
    ASSERT_TRUE(wait_until([&] { return row_at(kBroadcasting, kGpsLat); })) << "waited for the first fix";
    EXPECT_TRUE(row(kBroadcasting)->is_own);

    auto answer = set_own_mmsi(ais_, links_, kCorrected);
    ASSERT_TRUE(answer) << answer.error();

    // Its own AIS report places it again.
    sender_.send(links::testing::vdm_position);
    ASSERT_TRUE(wait_until([&] { return row_at(kBroadcasting, kAisLat); })) << "waited for its AIS report";

    // The GPS goes on; a report is due 2 s after the first one. Without a
    // fix under the corrected MMSI the test goes on, to show where the
    // fixes went instead.
    EXPECT_TRUE(wait_until([&] {
        sender_.send(links::testing::rmc_fix);
        return wait_until([&] { return row_at(kCorrected, kGpsLat); }, 100ms);
    })) << "waited for a fix under the corrected MMSI";
    const auto former = row(kBroadcasting);
    ASSERT_TRUE(former);
    EXPECT_FALSE(former->is_own);
    EXPECT_NEAR(former->lat, kAisLat, 1e-5) << "a fix was written under the former MMSI";

    auto live = ais_live(links_, 30.0);
    ASSERT_TRUE(live) << live.error();
    ASSERT_FALSE((*live)["own"].is_null());
    EXPECT_EQ((*live)["own"]["mmsi"], kCorrected);
    EXPECT_NEAR((*live)["own"]["lat"].get<double>(), kGpsLat, 1e-5);
    bool listed = false;
    for (const auto& target : (*live)["targets"]) {
        if (target["mmsi"] != kBroadcasting) continue;
        listed = true;
        EXPECT_EQ(target["isOwn"], false);
        EXPECT_NEAR(target["lat"].get<double>(), kAisLat, 1e-5);
    }
    EXPECT_TRUE(listed) << (*live).dump();
}

TEST_F(OwnMmsiChange, ClearedOwnMmsiShowsTheVesselsAgainAndTheGpsPlacesTheOwnShip) {
    // The mistake made twice: a vessel of the feed set as the own
    // one, then the field emptied; then a second vessel, emptied again.
    constexpr std::uint32_t kSecond = 574220002;
    constexpr double kSecondLat = 40.5;
    sender_.send(links::testing::vdm_position);
    ASSERT_TRUE(wait_until([&] { return row_at(kBroadcasting, kAisLat); })) << "waited for its AIS report";
    ASSERT_TRUE(gps_fix_reaches(kBroadcasting)) << "waited for the first fix";
    ASSERT_TRUE(set_own_mmsi(ais_, links_, std::nullopt));
    // Until its own next report the vessel has no position: not listed,
    // rather than listed on top of the own ship with the GPS's speed.
    auto picture = live();
    EXPECT_TRUE(live_target(picture, kBroadcasting).is_null()) << "right after the clear: " << picture.dump();
    EXPECT_FALSE(row(kBroadcasting)) << "the GPS's position stayed on the vessel";

    ASSERT_TRUE(set_own_mmsi(ais_, links_, kSecond));
    sender_.send(vdm_position_of(kSecond, kSecondLat));
    ASSERT_TRUE(gps_fix_reaches(kSecond)) << "waited for a fix under the second vessel";
    ASSERT_TRUE(set_own_mmsi(ais_, links_, std::nullopt));
    picture = live();
    for (const std::uint32_t mmsi : {kBroadcasting, kSecond}) {
        EXPECT_TRUE(live_target(picture, mmsi).is_null()) << mmsi << " after the second clear: " << picture.dump();
    }

    // Both broadcast again; the GPS goes on, now as the own ship's stand-in.
    sender_.send(links::testing::vdm_position);
    sender_.send(vdm_position_of(kSecond, kSecondLat));
    ASSERT_TRUE(wait_until([&] { return row_at(kBroadcasting, kAisLat) && row_at(kSecond, kSecondLat); }))
        << "waited for their AIS reports";
    EXPECT_TRUE(gps_fix_reaches(0)) << "waited for a fix under the own ship's stand-in";

    for (const std::uint32_t mmsi : {kBroadcasting, kSecond}) {
        const auto former = row(mmsi);
        ASSERT_TRUE(former) << mmsi;
        EXPECT_FALSE(former->is_own) << mmsi;
    }
    picture = live();
    ASSERT_FALSE(picture["own"].is_null()) << picture.dump();
    EXPECT_EQ(picture["own"]["mmsi"], 0);
    EXPECT_EQ(picture["own"]["name"], "Tàu mình (GPS)");
    EXPECT_NEAR(picture["own"]["lat"].get<double>(), kGpsLat, 1e-5);
    const auto broadcasting = live_target(picture, kBroadcasting);
    const auto second = live_target(picture, kSecond);
    ASSERT_FALSE(broadcasting.is_null()) << picture.dump();
    ASSERT_FALSE(second.is_null()) << picture.dump();
    EXPECT_EQ(broadcasting["isOwn"], false);
    EXPECT_NEAR(broadcasting["lat"].get<double>(), kAisLat, 1e-5);
    EXPECT_EQ(second["isOwn"], false);
    EXPECT_NEAR(second["lat"].get<double>(), kSecondLat, 1e-5);
}

TEST_F(OwnMmsiChange, FormerIdentityOfTheGpsIsNoSecondVesselUntilItsOwnAisComes) {
    // A mistyped own MMSI that no vessel of the feed has; the GPS alone
    // builds its row and its track.
    constexpr std::uint32_t kMistyped = 574999999;
    constexpr std::uint32_t kRight = 574999998;
    constexpr double kItsAisLat = 39.0;
    ASSERT_TRUE(set_own_mmsi(ais_, links_, kMistyped));
    ASSERT_TRUE(gps_fix_reaches(kMistyped)) << "waited for a fix under the mistyped MMSI";

    ASSERT_TRUE(set_own_mmsi(ais_, links_, kRight));
    auto picture = live();
    EXPECT_TRUE(live_target(picture, kMistyped).is_null()) << "right after the correction: " << picture.dump();
    ASSERT_TRUE(gps_fix_reaches(kRight)) << "waited for a fix under the corrected MMSI";
    picture = live();
    EXPECT_EQ(picture["own"]["mmsi"], kRight);
    EXPECT_TRUE(live_target(picture, kMistyped).is_null()) << "with fixes under the corrected MMSI: " << picture.dump();

    // The history keeps the former identity's samples as the own ship's.
    const UtcTime now = system_clock_now();
    const std::string from = format_store_time(now - 1h);
    const std::string to = format_store_time(now + 1h);
    auto vessels = list_vessels(ais_, from, to);
    ASSERT_TRUE(vessels) << vessels.error();
    bool in_history = false;
    for (const auto& vessel : *vessels) {
        if (vessel["mmsi"] != kMistyped) continue;
        in_history = true;
        EXPECT_EQ(vessel["isOwn"], true) << vessel.dump();
        EXPECT_GE(vessel["sampleCount"].get<std::uint32_t>(), 1u);
    }
    EXPECT_TRUE(in_history) << vessels->dump();

    // A real vessel of that MMSI: its name first, which places it nowhere
    // (not where the GPS left the former identity), then its position.
    for (const std::string& sentence : vdm_static_of(kMistyped, "SEA STAR")) sender_.send(sentence);
    ASSERT_TRUE(wait_until([&] { return stored_name(kMistyped) == "SEA STAR"; })) << "waited for its name";
    picture = live();
    EXPECT_TRUE(live_target(picture, kMistyped).is_null()) << "with its name only: " << picture.dump();
    EXPECT_FALSE(row(kMistyped)) << "the GPS's position stayed on the vessel";
    sender_.send(vdm_position_of(kMistyped, kItsAisLat));
    ASSERT_TRUE(wait_until([&] { return row_at(kMistyped, kItsAisLat); })) << "waited for its AIS report";
    picture = live();
    const auto vessel = live_target(picture, kMistyped);
    ASSERT_FALSE(vessel.is_null()) << picture.dump();
    EXPECT_EQ(vessel["isOwn"], false);
    EXPECT_EQ(vessel["shipClass"], "class_a");
    EXPECT_EQ(picture["own"]["mmsi"], kRight);
}

}  // namespace
}  // namespace sondrel
