// Texts that must fit where the page puts them, measured in the real window
// under Xvfb, in every language of the language picker, at the largest and
// the smallest window size: in the history list, a vessel known only by its
// MMSI ("MMSI 200000012") keeps its name on one line beside its times; the
// map's scale reads in nautical miles and its label stays inside its bar at
// every zoom from the whole ocean to a harbour; the assistant's Stop button,
// once pressed, says that the answer is stopping on one line inside its
// form. Pictures of the history and
// the scale in Thai, whose words are the longest, are kept in the build
// directory (fitting-texts-WxH.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/page_polling.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"
#include "shell/window_size.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;
using testing::size_name;
using testing::WindowSize;

// Three vessels without a name, pasted as a receiver sends their position
// reports; then, in each language, the history's rows, the assistant's Stop
// button as it reads while an answer is stopping, and the scale at each
// zoom step of the map's own buttons.
constexpr const char* kFittingChecks = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wait = async (done) => { for (let i = 0; i < 100 && !done(); i++) await sleep(50); };
const setLanguage = async (code) => {
  const picker = document.getElementById('language');
  picker.value = code;
  picker.dispatchEvent(new Event('change'));
  await frames();
};
const languages = [...document.querySelectorAll('#language option')].map((option) => option.value);
const results = { window: [innerWidth, innerHeight], history: [], rows: {}, scale: [] };

await window.sondrel.invoke('ingest_nmea', { text: [
  '!AIVDM,1,1,,A,12vg230P0tWljj072L81hQJD0000,0*6D',
  '!AIVDM,1,1,,A,12vg2;hP0tWm1KP74AD1hQJD0000,0*51',
  '!AIVDM,1,1,,A,12vg2G@P0tWm@50766P1hQJD0000,0*0B',
].join('\n') });

// The lines a cell's text takes.
const lines = (cell) => {
  const range = document.createRange();
  range.selectNodeContents(cell);
  return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
};
for (const language of languages) {
  await setLanguage(language);
  document.querySelector('#tabs [data-tab="history"]').click();
  await wait(() => document.querySelectorAll('#history-rows tr').length >= 3 &&
    document.getElementById('history-rows').textContent.includes('200000093'));
  await frames();
  for (const row of document.querySelectorAll('#history-rows tr')) {
    const cells = [...row.children];
    const broken = cells.filter((cell) => lines(cell) !== 1).map((cell) => cell.textContent);
    if (broken.length) results.history.push(`${language}: ${broken.join(' | ')} (${lines(cells[0])} lines)`);
  }
  results.rows[language] = document.querySelectorAll('#history-rows tr').length;
}

// The Stop button as the assistant shows it once pressed, in the page's own
// words of each language.
const { t } = await import('/js/i18n.mjs');
document.querySelector('#tabs [data-tab="assistant"]').click();
const stop = document.getElementById('assistant-cancel');
const questionForm = document.getElementById('assistant-form');
results.stopping = [];
for (const language of languages) {
  await setLanguage(language);
  stop.hidden = false;
  stop.textContent = t('assistant.stopping');
  await frames();
  const [button, form] = [stop.getBoundingClientRect(), questionForm.getBoundingClientRect()];
  if (lines(stop) !== 1 || stop.scrollWidth > stop.clientWidth || button.right > form.right) {
    results.stopping.push(`${language} "${stop.textContent}": ${lines(stop)} lines, ${button.right} px in a form to ${form.right} px`);
  }
}
stop.hidden = true;

// From the widest view to the closest, each language at each step.
const line = document.querySelector('#map .leaflet-control-scale-line');
const zoomOut = document.querySelector('#map .leaflet-control-zoom-out');
const zoomIn = document.querySelector('#map .leaflet-control-zoom-in');
const step = async (button) => { button.click(); await sleep(450); await frames(); };
for (let i = 0; i < 14; i++) await step(zoomOut);
const seen = new Set();
for (let i = 0; i < 14; i++) {
  for (const language of languages) {
    await setLanguage(language);
    const text = line.textContent;
    seen.add(language + ' ' + text.replace(/^[\d.,]+ /, ''));
    if (line.scrollWidth > line.clientWidth || line.offsetWidth < 40) {
      results.scale.push(`${language} "${text}": ${line.scrollWidth} px of text in a bar of ${line.clientWidth} px`);
    }
  }
  await step(zoomIn);
}
results.scaleUnits = [...seen].sort();
await setLanguage('th');
document.querySelector('#tabs [data-tab="history"]').click();
await sleep(300);
return results;
)JS";

class FittingTextsWindowTest : public testing::AppUnderXvfb, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(FittingTextsWindowTest, HistoryNamesStayOnOneLineAndTheScaleLabelInsideItsBar) {
    const WindowSize size = GetParam();
    const std::string picture = std::string(SONDREL_TEST_OUTPUT) + "/fitting-texts-" + size_name(size) + ".png";
    testing::QuietUpdateService updates;
    json checks;
    std::string failure;
    Status saved;

    webview::AppBuilder builder = assemble_app(updates.updater([] { return Status{Error{"no restart in this test"}}; }));
    builder.setup([&](webview::App& app) -> Status {
        Status status = app_setup(app);
        if (!status) return status;
        testing::give_up_after(app, 120'000, failure, "the page did not answer the checks in time");
        auto main = app.window("main");
        poll_page(
            main, testing::kPageLoaded,
            [](const json& ready) { return ready == true; },
            [&, main](json) {
                main->evaluate_script(kFittingChecks, [&, main](Result<json> result) {
                    checks = result ? *result : json{{"error", result.error()}};
                    testing::save_snapshot_and_finish(app, main, picture, saved);
                });
            });
        return {};
    });

    const Result<int> code = testing::run_app_at(std::move(builder), size);
    ASSERT_TRUE(code) << code.error();
    ASSERT_EQ(*code, 0) << failure;

    ASSERT_FALSE(checks.contains("error")) << checks.dump();
    EXPECT_EQ(checks["window"], (json{size.width, size.height}));
    EXPECT_EQ(checks["history"], json::array()) << checks["history"].dump(1);
    EXPECT_EQ(checks["rows"].size(), 5U) << checks["rows"].dump();
    for (const auto& [language, rows] : checks["rows"].items()) EXPECT_EQ(rows, 3) << language;
    EXPECT_EQ(checks["stopping"], json::array()) << checks["stopping"].dump(1);
    EXPECT_EQ(checks["scale"], json::array()) << checks["scale"].dump(1);
    EXPECT_EQ(checks["scaleUnits"], (json{"en nm", "th ไมล์ทะเล", "vi hl", "zh-CN 海里", "zh-TW 海里"}))
        << checks["scaleUnits"].dump();
    EXPECT_TRUE(saved) << saved.error();
    EXPECT_GT(std::filesystem::file_size(picture), 1000U);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, FittingTextsWindowTest,
                         ::testing::Values(WindowSize{1600, 1000}, WindowSize{1100, 720}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) { return size_name(size.param); });

}  // namespace
}  // namespace sondrel
