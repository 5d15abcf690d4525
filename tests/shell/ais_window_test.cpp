// The live AIS picture end to end, in the real window under Xvfb and the
// test's private network namespace, with the real setup hook and a links
// configuration of one UDP port (no serial device, no LAN probe): sentences
// sent to that port on loopback, pasted text and the demo voyage through the
// bridge reach the store and, through the page's own polling, its vessel
// table and the vessels drawn on the map; a fishing spot made with the page's
// own form at the own vessel's position lands in the spot book; a click on a
// vessel drawn on the map, while the map zooms, selects it and shows its
// track. The snapshot, taken once the offline land has been drawn, is kept in
// the build directory (app-window.png).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "assistant/assistant_state.hpp"
#include "lib/ais_state.hpp"
#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/page_polling.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"
#include "shell/window_size.hpp"
#include "store/ais_queries.hpp"
#include "store/spot_store.hpp"
#include "support/fake_backend.hpp"
#include "support/loopback.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;

const std::string kAisSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/app-window.png";

// A position report of MMSI 371798000 (sent over UDP) and one of 440348000
// (pasted), from the sample log.
constexpr const char* kUdpSentence = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A\r\n";
constexpr const char* kPastedSentence = "!AIVDM,1,1,,A,16SteH0P00Jt63hHaa6SagvJ087r,0*42";

// The test's sender of NMEA datagrams to a loopback port.
class UdpFeed {
public:
    explicit UdpFeed(std::uint16_t port)
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)), to_(testing::loopback_address(port)) {}
    UdpFeed(const UdpFeed&) = delete;
    UdpFeed& operator=(const UdpFeed&) = delete;
    ~UdpFeed() {
        if (fd_ >= 0) ::close(fd_);
    }
    void send(std::string_view text) const {
        (void)::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    }

private:
    int fd_;
    sockaddr_in to_;
};

// What the page shows: the MMSIs of the vessel table's rows, the own vessel
// box, the number of vessels the map holds, the spot list and its form,
// the selected vessel's card, whether the land of the map's zoom is drawn
// (and no zoom is under way) and the pixels of the land's fill colour on the
// map's canvases.
constexpr const char* kPageView = R"JS(
const rows = [...document.querySelectorAll('#live-rows tr')];
let land = 0;
for (const canvas of document.querySelectorAll('#map canvas')) {
  if (!canvas.width || !canvas.height) continue;
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] === 0x2c && pixels[i + 1] === 0x4a && pixels[i + 2] === 0x3a) land++;
  }
}
return {
  rows: rows.map((row) => row.title),
  own: document.getElementById('own-vessel').textContent,
  markers: Number(document.getElementById('map').dataset.vessels || 0),
  live: !document.getElementById('live-content').hidden,
  spots: document.getElementById('spot-list').textContent,
  spotFormOpen: !document.getElementById('spot-form').hidden,
  selected: document.getElementById('selected-vessel').hidden ? '' : document.getElementById('selected-vessel').textContent,
  landState: document.getElementById('map').dataset.land,
  zooming: document.querySelector('#map.leaflet-zoom-anim, #map .leaflet-zoom-anim') !== null,
  land,
};
)JS";

bool has_row(const json& view, const std::string& title) {
    for (const auto& row : view.value("rows", json::array())) {
        if (row == title) return true;
    }
    return false;
}

constexpr const char* kPasteAndSeed = R"JS(
const s = window.sondrel;
const out = {};
out.ingest = await s.invoke('ingest_nmea', { text: TEXT });
out.seed = await s.invoke('seed_demo');
out.status = await s.invoke('ais_status');
return out;
)JS";

constexpr const char* kSpotAtOwnVessel = R"JS(
document.querySelector('#tabs [data-tab="spots"]').click();
document.getElementById('spot-at-own').click();
return true;
)JS";

constexpr const char* kSaveSpot = R"JS(
const form = document.getElementById('spot-form');
form.elements.name.value = 'Bãi thử';
form.elements.species.value = 'cá ngừ, cá thu';
form.requestSubmit();
return true;
)JS";

// Clicks, as a user would, where the map shows a vessel of the
// other-vessel colour: the first pixel of that colour on the vessels' canvas
// that lies inside the map. The click comes while the map zooms, once the
// canvas, still showing the drawing of the zoom left, is visibly scaled:
// what is hit must be what is seen. The zoom's easing is taken out, so the
// canvas takes the zoom's whole scale in the frame the zoom starts in and
// the click lands inside Leaflet's quarter second of zoom however late the
// next frames come on a loaded machine. The zoom control is pressed (out and
// in by turns) until such a frame comes; Leaflet ignores a zoom asked during
// another, so each press waits for the end of the zoom under way.
constexpr const char* kClickAVessel = R"JS(
document.querySelector('#tabs [data-tab="vessels"]').click();
const canvas = document.querySelector('#map .leaflet-vessels-pane canvas');
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const zooming = () => document.querySelector('#map.leaflet-zoom-anim, #map .leaflet-zoom-anim') !== null;
const scaled = () => Math.abs(canvas.getBoundingClientRect().width / canvas.offsetWidth - 1) > 0.1;
const midZoom = () => zooming() && scaled();
const noEasing = document.createElement('style');
noEasing.textContent = '#map .leaflet-zoom-animated { transition: none !important; }';
document.head.append(noEasing);
for (let press = 0; press < 10 && !midZoom(); press++) {
  do await frame(); while (zooming());
  document.querySelector(press % 2 ? '#map .leaflet-control-zoom-in' : '#map .leaflet-control-zoom-out').click();
  await frame();
}
const map = document.getElementById('map').getBoundingClientRect();
const box = canvas.getBoundingClientRect();
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
for (let y = 0; y < canvas.height; y++) {
  for (let x = 0; x < canvas.width; x++) {
    const i = (y * canvas.width + x) * 4;
    if (pixels[i] !== 0xf2 || pixels[i + 1] !== 0xc2 || pixels[i + 2] !== 0x6b || pixels[i + 3] !== 255) continue;
    const clientX = box.left + ((x + 0.5) * box.width) / canvas.width;
    const clientY = box.top + ((y + 0.5) * box.height) / canvas.height;
    if (clientX < map.left + 40 || clientX > map.right - 40 || clientY < map.top + 80 || clientY > map.bottom - 40) continue;
    const target = document.elementFromPoint(clientX, clientY);
    target.dispatchEvent(new MouseEvent('click', { clientX, clientY, bubbles: true, cancelable: true }));
    const seen = { x: clientX, y: clientY, on: target.className, duringZoom: midZoom(), scale: canvas.getBoundingClientRect().width / canvas.offsetWidth };
    noEasing.remove();
    return seen;
  }
}
return { drawn: document.getElementById('map').dataset.vessels, canvas: [canvas.width, canvas.height] };
)JS";

constexpr const char* kShowVessels = R"JS(
document.querySelector('#tabs [data-tab="vessels"]').click();
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return true;
)JS";

class AisWindowTest : public testing::AppUnderXvfb {};

TEST_F(AisWindowTest, AUdpFeedPastedTextAndTheDemoReachThePageAndASpotMadeThereTheBook) {
    const std::uint16_t port = udp_port();
    UdpFeed feed(port);

    json udp_view;
    json answers;
    json spot_view;
    json clicked_view = json::object();
    json click = "not clicked";
    json land_view;
    std::vector<FishingSpot> spots;
    Result<StoreStats> stats = Error{"not read"};
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    testing::QuietUpdateService updates;
    webview::AppBuilder builder = assemble_app(updates.updater([] { return Status{Error{"no restart in this test"}}; }));
    builder.setup([&](webview::App& app) -> Status {
        Status status = app_setup(app);
        if (!status) return status;
        testing::give_up_after(app, 120'000, failure, "the page did not show everything in time");
        auto main = app.window("main");
        const auto save_snapshot = [&, main] { testing::save_snapshot_and_finish(app, main, kAisSnapshot, snapshot); };
        // Once the land of the map's zoom is drawn, with the vessel panel shown.
        const auto wait_for_land = [&, main, save_snapshot] {
            main->evaluate_script(kShowVessels, [&, main, save_snapshot](Result<json>) {
                poll_page(
                    main, kPageView,
                    [](const json& view) {
                        return view.value("landState", "") == "drawn" && !view.value("zooming", true) &&
                               view.value("land", 0) > 1000;
                    },
                    [&, save_snapshot](json view) {
                        land_view = view;
                        save_snapshot();
                    });
            });
        };
        // A click on a vessel drawn on the map: its card and its track.
        const auto click_vessel = [&, main, wait_for_land] {
            main->evaluate_script(kClickAVessel, [&, main, wait_for_land](Result<json> result) {
                click = result ? *result : json(result.error());
                poll_page(
                    main, kPageView,
                    [](const json& view) {
                        return view.value("selected", "").find("361") != std::string::npos;
                    },
                    [&, wait_for_land](json view) {
                        clicked_view = view;
                        wait_for_land();
                    });
            });
        };
        // The page's own form, opened at the own vessel's position.
        const auto make_spot = [&, main, click_vessel] {
            main->evaluate_script(kSpotAtOwnVessel, [&, main, click_vessel](Result<json>) {
                poll_page(
                    main, kPageView, [](const json& view) { return view.value("spotFormOpen", false); },
                    [&, main, click_vessel](json) {
                        main->evaluate_script(kSaveSpot, [&, main, click_vessel](Result<json>) {
                            poll_page(
                                main, kPageView,
                                [](const json& view) {
                                    return view.value("spots", "").find("Bãi thử") != std::string::npos &&
                                           has_row(view, "MMSI 440348000") && has_row(view, "MMSI 574220002") &&
                                           has_row(view, "MMSI 567330003");
                                },
                                [&, click_vessel](json view) {
                                    spot_view = view;
                                    if (auto state = app.state<AssistantState>()) {
                                        if (auto listed = list_spots(state->spots)) spots = *listed;
                                    }
                                    if (auto state = app.state<AisState>()) stats = store_stats(state->store);
                                    click_vessel();
                                });
                        });
                    });
            });
        };
        // The link may not listen yet: the datagram goes again with every look.
        poll_page(
            main, kPageView,
            [&](const json& view) {
                feed.send(kUdpSentence);
                return has_row(view, "MMSI 371798000") && view.value("markers", 0) >= 1;
            },
            [&, main, make_spot](json view) {
                udp_view = view;
                std::string paste = kPasteAndSeed;
                paste.replace(paste.find("TEXT"), 4, json(kPastedSentence).dump());
                main->evaluate_script(paste, [&, make_spot](Result<json> result) {
                    answers = result ? *result : json{{"error", result.error()}};
                    make_spot();
                });
            });
        return {};
    });

    const Result<int> run = testing::run_app_as_configured(std::move(builder));
    ASSERT_TRUE(run) << run.error();
    const int code = *run;

    EXPECT_EQ(code, 0) << failure;
    EXPECT_TRUE(udp_view.value("live", false)) << udp_view.dump();
    EXPECT_EQ(answers["ingest"], (json{{"lines", 1}, {"decoded", 1}, {"samplesStored", 1}, {"ignored", 0}}))
        << answers.dump();
    EXPECT_EQ(answers["seed"]["ownMmsi"], 574110001) << answers.dump();
    EXPECT_EQ(answers["seed"]["mmsi"], (json{574110001, 574220002, 567330003})) << answers.dump();
    EXPECT_EQ(answers["status"]["udpPort"], port) << answers.dump();
    EXPECT_GE(answers["status"]["sentencesOk"].get<std::uint64_t>(), 2u) << answers.dump();

    // The UDP and the pasted vessel and the three demo vessels: 361 samples
    // each, and one for each of the others.
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->vessel_count, 5u);
    EXPECT_EQ(stats->sample_count, 3u * 361u + 2u);
    EXPECT_EQ(stats->own_mmsi, 574110001u);

    ASSERT_EQ(spots.size(), 1u) << spot_view.dump();
    EXPECT_EQ(spots[0].name, "Bãi thử");
    EXPECT_EQ(spots[0].source, "own_vessel");
    EXPECT_EQ(spots[0].species, (std::vector<std::string>{"cá ngừ", "cá thu"}));
    EXPECT_NEAR(spots[0].lat, 12.86, 1e-4);
    EXPECT_NEAR(spots[0].lon, 110.08, 1e-4);

    // The demo's own vessel is apart; the others are rows of the table and markers.
    EXPECT_NE(spot_view.value("own", "").find("Tàu mình"), std::string::npos) << spot_view.dump();
    EXPECT_FALSE(has_row(spot_view, "MMSI 574110001")) << spot_view.dump();
    EXPECT_TRUE(has_row(spot_view, "MMSI 371798000")) << spot_view.dump();
    EXPECT_GE(spot_view.value("markers", 0), 5) << spot_view.dump();

    // The vessel clicked on the map is one of the demo's others, with its
    // six hours of track (361 samples) in its card.
    const std::string card = clicked_view.value("selected", std::string());
    EXPECT_TRUE(card.find("574220002") != std::string::npos) << clicked_view.dump() << " " << click.dump();
    EXPECT_NE(card.find("361"), std::string::npos) << clicked_view.dump();
    EXPECT_TRUE(click.is_object() && click.value("duringZoom", false)) << click.dump();

    EXPECT_EQ(land_view.value("landState", ""), "drawn") << land_view.dump();
    EXPECT_TRUE(snapshot) << snapshot.error();
    EXPECT_GT(std::filesystem::file_size(kAisSnapshot), 1000U);
}

}  // namespace
}  // namespace sondrel
