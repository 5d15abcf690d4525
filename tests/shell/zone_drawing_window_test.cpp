// Drawing a zone in the real window under Xvfb, signed in to a stand-in
// service on loopback: while the zones panel is open every click on the map
// is a corner, also one on a fishing spot's pin or on a vessel, which then
// open nothing; behind another panel the drawing is kept, and a click on the
// map means what it means there (the offer to save a spot); back in the
// zones panel the drawing goes on where it was. Left behind another panel
// again, it lets the pin open its spot and the vessel its card. The picture
// is kept in the build directory (zone-drawing-window.png).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "assistant/assistant_state.hpp"
#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/window_size.hpp"
#include "store/ais_upsert.hpp"
#include "store/spot_store.hpp"
#include "support/fake_backend.hpp"
#include "time/utc_time.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
const std::string kZoneSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/zone-drawing-window.png";

// The map opens on its starting view (no own vessel here): the vessel lies
// in its middle, the spot one degree north of it.
constexpr double kVesselLat = 12.2;
constexpr double kVesselLon = 109.2;
constexpr double kSpotLat = 13.2;
constexpr std::uint32_t kVessel = 574000777;

constexpr const char* kReadyToDraw = R"JS(
return document.readyState === 'complete' && typeof window.sondrel === 'object' &&
  !document.getElementById('zone-draw').hidden &&
  document.querySelectorAll('#map .spot-icon').length === 1 &&
  document.getElementById('panel-vessels').textContent.includes('574000777');
)JS";

constexpr const char* kDraw = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const map = document.getElementById('map');
const box = map.getBoundingClientRect();
const clickAt = async (x, y, target = map) => {
  const at = { clientX: x, clientY: y, bubbles: true, cancelable: true, button: 0 };
  for (const type of ['mousedown', 'mouseup', 'click']) target.dispatchEvent(new MouseEvent(type, at));
  await frames();
};
const tab = async (name) => {
  document.querySelector(`#tabs [data-tab="${name}"]`).click();
  await frames();
};
const corners = () => document.querySelectorAll('#map path.zone-corner').length;
const state = () => ({
  corners: corners(),
  tab: document.querySelector('#tabs [aria-selected="true"]').dataset.tab,
  spotForm: !document.getElementById('spot-form').hidden,
  card: !document.getElementById('selected-vessel').hidden && document.getElementById('selected-vessel').textContent.includes('574000777'),
  // A closed popup fades out before it leaves the page.
  popup: [...document.querySelectorAll('#map .leaflet-popup')]
    .some((popup) => popup.querySelector('.map-popup') && popup.style.opacity !== '0'),
  drawForm: !document.getElementById('zone-form').hidden,
});
const seen = {};
await tab('zones');
document.getElementById('zone-draw').click();
await frames();
await clickAt(box.left + 80, box.top + 80);
seen.sea = state();
const pinCentre = () => {
  const pin = document.querySelector('#map .spot-icon').getBoundingClientRect();
  return { x: pin.left + pin.width / 2, y: pin.top + pin.height / 2 };
};
const clickPin = () => { const at = pinCentre(); return clickAt(at.x, at.y, document.querySelector('#map .spot-icon')); };
// The vessel lies in the map's middle now; the offer of a spot pans the map
// later, so it is found from its pin, one degree north of it.
const vesselFromPin = { x: box.left + box.width / 2 - pinCentre().x, y: box.top + box.height / 2 - pinCentre().y };
await clickPin();
seen.pin = state();
await clickAt(box.left + box.width / 2, box.top + box.height / 2);
seen.vessel = state();
await tab('vessels');
await clickAt(box.left + 80, box.top + box.height - 80);
seen.otherPanel = state();
map.querySelector('.leaflet-popup-close-button').click();
await tab('zones');
seen.back = state();
await clickAt(box.left + box.width - 80, box.top + box.height - 80);
seen.goesOn = state();
await tab('vessels');
await clickPin();
seen.pinBehind = state();
await tab('vessels');
await clickAt(pinCentre().x + vesselFromPin.x, pinCentre().y + vesselFromPin.y);
seen.vesselBehind = state();
return seen;
)JS";

class ZoneDrawingWindowTest : public testing::SignedInWindowTest {};

TEST_F(ZoneDrawingWindowTest, EveryMapClickIsACornerOnlyWhileTheZonesPanelIsOpen) {
    json seen;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        if (auto state = app.state<AssistantState>()) {
            SpotInput spot;
            spot.name = "Rạn Hòn Tre";
            spot.lat = kSpotLat;
            spot.lon = kVesselLon;
            if (auto created = create_spot(state->spots, spot); !created) return Error{created.error()};
            TargetReport vessel;
            vessel.mmsi = kVessel;
            vessel.ship_class = "class_a";
            vessel.lat = kVesselLat;
            vessel.lon = kVesselLon;
            vessel.sog = 0.0;
            vessel.last_seen_at = system_clock_now();
            if (auto stored = upsert_target(state->ais, vessel); !stored) return Error{stored.error()};
        }
        testing::give_up_after(app, 60'000, failure, "the page was not ready to draw in time");
        testing::run_script_when_ready(app, app.window("main"), kReadyToDraw, kDraw,
                                       [&](json result) { seen = std::move(result); }, kZoneSnapshot, snapshot);
        return {};
    });

    const Result<int> run = testing::run_app_as_configured(std::move(builder));
    ASSERT_TRUE(run) << run.error();
    const int code = *run;

    ASSERT_EQ(code, 0) << failure;
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    // What a step leaves open besides the drawing.
    struct Open {
        bool spot_form = false;
        bool card = false;
        bool offer = false;  // the popup that offers to save a spot
    };
    const auto expect = [&](const char* step, int corners, const char* tab, Open open = {}) {
        const json& at = seen[step];
        EXPECT_EQ(at.value("corners", -1), corners) << step << ": " << at.dump();
        EXPECT_EQ(at.value("tab", ""), tab) << step << ": " << at.dump();
        EXPECT_EQ(at.value("spotForm", !open.spot_form), open.spot_form) << step << ": the spot's form: " << at.dump();
        EXPECT_EQ(at.value("card", !open.card), open.card) << step << ": the vessel's card: " << at.dump();
        EXPECT_EQ(at.value("popup", !open.offer), open.offer) << step << ": the offer of a spot: " << at.dump();
    };
    expect("sea", 1, "zones");
    expect("pin", 2, "zones");
    expect("vessel", 3, "zones");
    expect("otherPanel", 3, "vessels", {.offer = true});
    expect("back", 3, "zones");
    EXPECT_TRUE(seen["back"].value("drawForm", false)) << "the drawing was kept";
    expect("goesOn", 4, "zones");
    expect("pinBehind", 4, "spots", {.spot_form = true});
    expect("vesselBehind", 4, "vessels", {.spot_form = true, .card = true});
    EXPECT_TRUE(snapshot) << snapshot.error();
}

}  // namespace
}  // namespace sondrel
