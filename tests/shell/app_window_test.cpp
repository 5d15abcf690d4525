// The application's own start-up path in a real window under Xvfb: the
// states start-up registers, the real context with the embedded page, the
// real setup hook and invoke handler, and the real updater pointed at a
// loopback update service. The page's name and version arrive through the
// bridge, an unknown command and a built-in outside the grant are refused
// with their texts, the user guide reaches the assistant, the release
// facts and an update check answer, the update bar stays hidden with
// nothing offered, and an event reaches the page. The account panel is
// there, and the account commands reach the fake backend. A chart card and a
// map card of the assistant draw in the page (the snapshot shows them at the
// bottom left). Each of the side column's tabs shows its Vietnamese label on
// one line, inside the column. The snapshot is kept in the build directory
// (app-window-bridge.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "assistant/assistant_state.hpp"
#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/page_polling.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "support/fake_backend.hpp"
#include "updater/update_state.hpp"

namespace sondrel {
namespace {

// Left in the test's build folder for a person to look at; never in the sources.
const std::string kBridgeSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/app-window-bridge.png";

using nlohmann::json;
using testing::poll_page;

constexpr const char* kChecks = R"JS(
const s = window.sondrel;
const refusal = async (promise) => { try { await promise; return 'resolved'; } catch (e) { return e; } };
const results = {};
results.name = await s.invoke('core:app|name');
results.version = await s.invoke('core:app|version');
results.unknown = await refusal(s.invoke('no_such_command', {}));
results.acl = await refusal(s.invoke('core:window|set_position', { x: 0, y: 0 }));
results.release = await s.invoke('app_release');
results.check = await s.invoke('update_check');
const bar = document.querySelector('.update-bar');
results.updateBar = bar ? (bar.hidden ? 'hidden' : 'shown') : 'missing';
const status = document.getElementById('account-status');
for (let i = 0; i < 200 && !status.textContent; i++) await new Promise((r) => setTimeout(r, 50));
results.accountPanel = document.getElementById('panel-account') !== null && document.getElementById('login-form') !== null;
results.accountStatus = status.textContent;
results.catalog = await s.invoke('sondrel_public_catalog', { language: 'en' });
// The tabs whose label wraps or leaves the side column (none should).
const tabsBox = document.getElementById('tabs').getBoundingClientRect();
results.crampedTabs = [...document.querySelectorAll('#tabs [data-tab]')].filter((tab) => {
  const label = document.createRange();
  label.selectNodeContents(tab);
  const box = tab.getBoundingClientRect();
  return label.getClientRects().length !== 1 || tab.scrollWidth > tab.clientWidth ||
    box.left < tabsBox.left || box.right > tabsBox.right + 0.5;
}).map((tab) => tab.textContent);
// A chart card and a map card of the assistant, drawn in the real page.
const { createArtifactCards } = await import('/js/artifact_cards.mjs');
const { createLandSource, fetchBytes } = await import('/js/basemap.mjs');
const cards = createArtifactCards({ L: window.L, Chart: window.Chart, land: createLandSource(fetchBytes) });
const chartArtifact = { id: 'check-chart', kind: 'area', series: [{ data: [1.2, null, 2.5, 2.1], name: 'Hs' }],
  title: 'Waves', type: 'chart', unit: 'm', x: ['Mon', 'Tue', 'Wed', 'Thu'], xLabel: null, yLabel: 'Wave height' };
const mapArtifact = { id: 'check-map', lines: [{ coords: [[106.7, 10.3], [107.4, 9.8]], label: 'Route' }],
  points: [{ kind: 'own', label: 'Us', lat: 10.3, lon: 106.7 }, { kind: 'hotspot', label: null, lat: 9.8, lon: 107.4 }],
  title: 'Near Vung Tau', type: 'map' };
const shelf = document.createElement('div');
shelf.style.cssText = 'position: fixed; left: 8px; bottom: 8px; width: 340px; z-index: 2000';
document.body.appendChild(shelf);
const chartCard = cards.node(chartArtifact);
const mapCard = cards.node(mapArtifact);
shelf.append(chartCard, mapCard);
results.sameCard = cards.node(chartArtifact) === chartCard && cards.node(mapArtifact) === mapCard;
const land = () => mapCard.querySelector('.leaflet-container')?.dataset.land;
for (let i = 0; i < 200 && (chartCard.dataset.drawn === 'waiting' || mapCard.dataset.drawn === 'waiting' || land() !== 'drawn'); i++) {
  await new Promise((r) => setTimeout(r, 50));
}
results.chartDrawn = chartCard.dataset.drawn;
results.mapDrawn = mapCard.dataset.drawn;
const canvas = chartCard.querySelector('canvas');
const pixels = canvas && canvas.width ? canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data : [];
let inked = 0;
for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) inked++;
results.chartInked = inked;
results.mapContainer = mapCard.querySelector('.leaflet-container') !== null;
results.mapLand = land() || null;
results.mapPoints = mapCard.querySelectorAll('path.artifact-point').length;
results.mapLines = mapCard.querySelectorAll('path.artifact-line').length;
window.__shellEvent = new Promise((resolve) => { s.listen('shell-check', (e) => resolve(e.payload)); });
await s.invoke('core:app|name');
return results;
)JS";

class AppWindowTest : public testing::AppUnderXvfb {};

TEST_F(AppWindowTest, TheApplicationShowsItsPageAndAnswersThroughTheBridge) {
    testing::FakeBackend backend;
    backend.answer("GET", "/api/v1/public/catalog",
                   testing::FakeAnswer::json(200, R"({"result":{"signup":{"enabled":true},"countries":["VN"]}})"));
    ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);

    json page_state;
    json checks;
    json event_payload;
    Status snapshot = Error{"no snapshot taken"};
    std::string failure;
    bool states_before_setup = false;
    std::size_t guide_articles = 0;

    testing::QuietUpdateService updates;
    int restarts = 0;
    webview::AppBuilder builder = assemble_app(updates.updater([&restarts] {
        ++restarts;
        return Status{};
    }));
    // The real setup hook, followed by the test's drive of the page.
    builder.setup([&](webview::App& app) -> Status {
        states_before_setup = app.state<UpdateState>() && app.state<AuthState>();
        Status status = app_setup(app);
        if (!status) return status;
        testing::give_up_after(app, 90'000, failure, "the page did not answer the checks in time");
        auto main = app.window("main");
        // Wait for the page's own start: loaded, and its version filled in
        // from the bridge (the project version).
        poll_page(
            main,
            "return { ready: document.readyState, bridge: typeof window.sondrel,"
            " title: document.title, version: document.getElementById('app-version')?.textContent };",
            [](const json& state) {
                return state.value("ready", "") == "complete" &&
                       state.value("version", "") == SONDREL_VERSION;
            },
            [&, main](json state) {
                page_state = state;
                main->evaluate_script(kChecks, [&, main](Result<json> result) {
                    // By now the page has handed its user guide to the assistant.
                    if (auto guard = app.state<AssistantState>()->guide.lock()) {
                        if (GuideSnapshot guide = snapshot_guide(std::move(guard).value())) {
                            guide_articles = guide->articles.size();
                        }
                    }
                    checks = result ? *result : json{{"error", result.error()}};
                    app.emit("shell-check", json{{"from", "back end"}});
                    main->evaluate_script("return await window.__shellEvent;", [&, main](Result<json> got) {
                        if (got) event_payload = *got;
                        testing::save_snapshot_and_finish(app, main, kBridgeSnapshot, snapshot);
                    });
                });
            });
        return {};
    });

    const AppContext context = build_context_on_startup_thread();
    auto built = std::move(builder).build(app_settings(context));
    ASSERT_TRUE(built) << built.error();
    const int code = (*built)->run();

    EXPECT_EQ(code, 0) << failure;
    EXPECT_TRUE(states_before_setup);
    EXPECT_GE(guide_articles, 10u) << "the page sends its user guide at start";
    EXPECT_EQ(page_state["ready"], "complete");
    EXPECT_EQ(page_state["bridge"], "object");
    EXPECT_EQ(page_state["title"], "Halvoria Sondrel");
    EXPECT_EQ(checks["name"], "Halvoria Sondrel") << checks.dump();
    EXPECT_EQ(checks["version"], SONDREL_VERSION);
    EXPECT_EQ(checks["unknown"], "Command no_such_command not found");
    EXPECT_EQ(checks["acl"], "Command core:window|set_position not allowed by ACL");
    EXPECT_EQ(checks["release"]["version"], SONDREL_VERSION) << checks.dump();
    EXPECT_EQ(checks["check"], nullptr) << checks.dump();
    EXPECT_EQ(checks["updateBar"], "hidden");
    EXPECT_FALSE(
        updates.service().requests_to(testing::QuietUpdateService::check_path()).empty())
        << "checks go to the test's service";
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(event_payload, (json{{"from", "back end"}}));
    EXPECT_EQ(checks["accountPanel"], true);
    EXPECT_EQ(checks["accountStatus"], "Chưa đăng nhập.");
    EXPECT_EQ(checks["catalog"], json::parse(R"({"signupEnabled":true,"countries":["VN"],"regions":null,"trial":null})"));
    EXPECT_EQ(backend.requests_to("/api/v1/public/catalog").size(), 1U);
    EXPECT_EQ(checks["crampedTabs"], json::array()) << "tab labels on one line, inside the column";
    // The assistant's cards: made once per id, the chart's canvas inked, the
    // small map with its land, its two points and its line.
    EXPECT_EQ(checks["sameCard"], true) << checks.dump();
    EXPECT_EQ(checks["chartDrawn"], "chart") << checks.dump();
    EXPECT_GT(checks.value("chartInked", 0), 0) << checks.dump();
    EXPECT_EQ(checks["mapDrawn"], "map") << checks.dump();
    EXPECT_EQ(checks["mapContainer"], true);
    EXPECT_EQ(checks["mapLand"], "drawn");
    EXPECT_EQ(checks["mapPoints"], 2) << checks.dump();
    EXPECT_EQ(checks["mapLines"], 1) << checks.dump();
    ::unsetenv("SONDREL_BACKEND_URL");
    EXPECT_TRUE(snapshot) << snapshot.error();
    EXPECT_GT(std::filesystem::file_size(kBridgeSnapshot), 1000U);

    auto title = (*built)->app().window("main")->title();
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Halvoria Sondrel");
}

}  // namespace
}  // namespace sondrel
