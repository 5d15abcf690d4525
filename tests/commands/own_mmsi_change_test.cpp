// The own MMSI corrected while the GPS keeps feeding, end to end: a real
// UDP link on loopback run by the supervisor, the command that changes the
// setting, and the live picture the map reads. The own MMSI was first set
// to a vessel that broadcasts; after the correction its row must hold its
// own AIS positions again, as an ordinary vessel, and the GPS fixes must go
// to the new own MMSI at once, not after the supervisor's next refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "lib/ais_state.hpp"
#include "lib/commands/ais_commands.hpp"
#include "links/links_supervisor.hpp"
#include "links_manager/manager_test_support.hpp"
#include "store/ais_queries.hpp"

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
    bool row_at(std::uint32_t mmsi, double lat) {
        const auto target = row(mmsi);
        return target && std::abs(target->lat - lat) < 1e-5;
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

}  // namespace
}  // namespace sondrel
