// The AIS commands end to end, in the real window under Xvfb and the
// test's private network namespace, with the real setup hook: pasted text
// and the demo voyage through the bridge reach the store, and a fishing spot
// made with the page's own form at the own vessel's position lands in the
// spot book. The snapshot, taken once the offline land has been drawn, is
// kept in the build directory (app-window.png).
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/app_setup.hpp"
#include "lib/ais_state.hpp"
#include "lib/assistant_state.hpp"
#include "shell/run_app.hpp"
#include "store/ais_queries.hpp"
#include "store/spot_store.hpp"
#include "support/xvfb_server.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

const std::string kSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/app-window.png";

// A position report of MMSI 440348000, from the sample log.
constexpr const char* kPastedSentence = "!AIVDM,1,1,,A,16SteH0P00Jt63hHaa6SagvJ087r,0*42";

// Runs a function on the main loop after `ms`, once.
void after(guint ms, std::function<void()> run) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(run)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `body` in the page every 200 ms until `ready` accepts its result.
void poll_page(std::shared_ptr<webview::Window> window, std::string body, std::function<bool(const json&)> ready,
               std::function<void(json)> then) {
    window->evaluate_script(body, [=](Result<json> result) {
        if (result && ready(*result)) return then(*result);
        after(200, [=] { poll_page(window, body, ready, then); });
    });
}

// What the page shows: whether it has started, the spot list and its form,
// whether the land of the map's zoom is drawn and the pixels of the land's
// fill colour on the map's canvases.
constexpr const char* kPageView = R"JS(
let land = 0;
for (const canvas of document.querySelectorAll('#map canvas')) {
  if (!canvas.width || !canvas.height) continue;
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] === 0x2c && pixels[i + 1] === 0x4a && pixels[i + 2] === 0x3a) land++;
  }
}
return {
  spots: document.getElementById('spot-list').textContent,
  spotFormOpen: !document.getElementById('spot-form').hidden,
  ready: document.readyState === 'complete' && typeof window.sondrel === 'object',
  landState: document.getElementById('map').dataset.land,
  land,
};
)JS";

constexpr const char* kPasteAndSeed = R"JS(
const s = window.sondrel;
const out = {};
out.ingest = await s.invoke('ingest_nmea', { text: TEXT });
out.seed = await s.invoke('seed_demo');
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

constexpr const char* kShowVessels = R"JS(
document.querySelector('#tabs [data-tab="vessels"]').click();
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return true;
)JS";

TEST(AisWindowTest, PastedTextAndTheDemoReachTheStoreAndASpotMadeInThePageTheBook) {
    testing::XvfbServer xvfb;
    if (!xvfb.running()) GTEST_SKIP() << "Xvfb could not be started";
    testing::WindowTestEnvironment environment(xvfb.display());

    json answers;
    json spot_view;
    json land_view;
    std::vector<FishingSpot> spots;
    Result<StoreStats> stats = Error{"not read"};
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = assemble_app();
    builder.setup([&](webview::App& app) -> Status {
        Status status = app_setup(app);
        if (!status) return status;
        after(120'000, [&] {
            failure = "the page did not show everything in time";
            app.exit(3);
        });
        auto main = app.window("main");
        const auto save_snapshot = [&, main] {
            main->save_snapshot_png(kSnapshot, [&](Status saved) {
                snapshot = saved;
                app.exit(0);
            });
        };
        // Once the land of the map's zoom is drawn, with the vessel panel shown.
        const auto wait_for_land = [&, main, save_snapshot] {
            main->evaluate_script(kShowVessels, [&, main, save_snapshot](Result<json>) {
                poll_page(
                    main, kPageView,
                    [](const json& view) {
                        return view.value("landState", "") == "drawn" && view.value("land", 0) > 1000;
                    },
                    [&, save_snapshot](json view) {
                        land_view = view;
                        save_snapshot();
                    });
            });
        };
        // The page's own form, opened at the own vessel's position.
        const auto make_spot = [&, main, wait_for_land] {
            main->evaluate_script(kSpotAtOwnVessel, [&, main, wait_for_land](Result<json>) {
                poll_page(
                    main, kPageView, [](const json& view) { return view.value("spotFormOpen", false); },
                    [&, main, wait_for_land](json) {
                        main->evaluate_script(kSaveSpot, [&, main, wait_for_land](Result<json>) {
                            poll_page(
                                main, kPageView,
                                [](const json& view) {
                                    return view.value("spots", "").find("Bãi thử") != std::string::npos;
                                },
                                [&, wait_for_land](json view) {
                                    spot_view = view;
                                    if (auto state = app.state<AssistantState>()) {
                                        if (auto listed = list_spots(state->spots)) spots = *listed;
                                    }
                                    if (auto state = app.state<AisState>()) stats = store_stats(state->store);
                                    wait_for_land();
                                });
                        });
                    });
            });
        };
        poll_page(
            main, kPageView, [](const json& view) { return view.value("ready", false); },
            [&, main, make_spot](json) {
                std::string paste = kPasteAndSeed;
                paste.replace(paste.find("TEXT"), 4, json(kPastedSentence).dump());
                main->evaluate_script(paste, [&, make_spot](Result<json> result) {
                    answers = result ? *result : json{{"error", result.error()}};
                    make_spot();
                });
            });
        return {};
    });

    const AppContext context = build_context_on_startup_thread();
    auto built = std::move(builder).build(app_settings(context));
    ASSERT_TRUE(built) << built.error();
    const int code = (*built)->run();

    EXPECT_EQ(code, 0) << failure;
    EXPECT_EQ(answers["ingest"], (json{{"lines", 1}, {"decoded", 1}, {"samplesStored", 1}, {"ignored", 0}}))
        << answers.dump();
    EXPECT_EQ(answers["seed"]["ownMmsi"], 574110001) << answers.dump();
    EXPECT_EQ(answers["seed"]["mmsi"], (json{574110001, 574220002, 567330003})) << answers.dump();

    // The pasted vessel and the three demo vessels, 361 samples each plus one.
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->vessel_count, 4u);
    EXPECT_EQ(stats->sample_count, 3u * 361u + 1u);
    EXPECT_EQ(stats->own_mmsi, 574110001u);

    ASSERT_EQ(spots.size(), 1u) << spot_view.dump();
    EXPECT_EQ(spots[0].name, "Bãi thử");
    EXPECT_EQ(spots[0].source, "own_vessel");
    EXPECT_EQ(spots[0].species, (std::vector<std::string>{"cá ngừ", "cá thu"}));
    EXPECT_NEAR(spots[0].lat, 12.86, 1e-4);
    EXPECT_NEAR(spots[0].lon, 110.08, 1e-4);

    EXPECT_EQ(land_view.value("landState", ""), "drawn") << land_view.dump();
    EXPECT_TRUE(snapshot) << snapshot.error();
    EXPECT_GT(std::filesystem::file_size(kSnapshot), 1000U);
}

}  // namespace
}  // namespace sondrel
