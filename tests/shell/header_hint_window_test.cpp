// The header's hint that a double-click maximizes the window, in the real
// window under Xvfb: at points of the header's empty stretch (its padding
// and the space between its items) the page's tooltip is the hint, in each
// language of the language picker; over the app's name, its version, the
// two chips and the language picker it is their own or none. The tooltip at
// a point is the one the browser shows: that of the nearest element, from
// the one under the point up, that has a title attribute, an empty one
// naming nothing. The picture is kept in the build directory
// (header-hint-window.png).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/page_polling.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
const std::string kHintSnapshot = std::string(SONDREL_TEST_OUTPUT) + "/header-hint-window.png";

// Ready once both chips say something: they are then as wide as they get.
constexpr const char* kHeaderFilled = R"JS(
return document.readyState === 'complete' && typeof window.sondrel === 'object' &&
  document.getElementById('live-chip').textContent !== '' &&
  document.getElementById('account-chip').textContent !== '';
)JS";

// In each language: the hint the page means, and every point whose tooltip
// is not the one expected there.
constexpr const char* kTooltipsOverTheHeader = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const { t } = await import('/js/i18n.mjs');
const header = document.getElementById('app-header');
const tooltipAt = (x, y) => {
  const under = document.elementFromPoint(x, y);
  return { under, title: under?.closest('[title]')?.title ?? '' };
};
const middle = (node) => {
  const box = node.getBoundingClientRect();
  return [box.left + box.width / 2, box.top + box.height / 2];
};
const items = ['#app-name', '#app-version', '#live-chip', '#account-chip', '.language > span', '#language'];
const results = { hints: {}, wrong: [] };
for (const language of [...document.querySelectorAll('#language option')].map((option) => option.value)) {
  const picker = document.getElementById('language');
  picker.value = language;
  picker.dispatchEvent(new Event('change'));
  await frames();
  const hint = t('header.maximize');
  results.hints[language] = hint;
  const box = header.getBoundingClientRect();
  const empty = { padding: [box.left + 4, box.top + box.height / 2], between: middle(header.querySelector('.spacer')) };
  for (const [name, [x, y]] of Object.entries(empty)) {
    const { under, title } = tooltipAt(x, y);
    if (!header.contains(under) || title !== hint) results.wrong.push(`${language} ${name}: "${title}"`);
  }
  for (const selector of items) {
    const item = header.querySelector(selector);
    const { under, title } = tooltipAt(...middle(item));
    const own = item.closest('[title]:not(#app-header)')?.title;
    if (!item.contains(under)) results.wrong.push(`${language} ${selector}: the point is over ${under?.tagName}`);
    else if (own === undefined || title !== own) results.wrong.push(`${language} ${selector}: "${title}"`);
  }
}
return results;
)JS";

class HeaderHintWindowTest : public testing::AppUnderXvfb {};

TEST_F(HeaderHintWindowTest, TheMaximizeHintShowsOverTheEmptyHeaderAndNotOverItsItems) {
    testing::QuietUpdateService updates;
    json seen;
    std::string failure;
    Status snapshot = Error{"no snapshot taken"};

    webview::AppBuilder builder = assemble_app(updates.updater([] { return Status{Error{"no restart in this test"}}; }));
    builder.setup([&](webview::App& app) -> Status {
        Status status = app_setup(app);
        if (!status) return status;
        testing::give_up_after(app, 60'000, failure, "the page did not answer the checks in time");
        testing::run_script_when_ready(app, app.window("main"), kHeaderFilled, kTooltipsOverTheHeader,
                                       [&](json result) { seen = std::move(result); }, kHintSnapshot, snapshot);
        return {};
    });

    const Result<int> run = testing::run_app_as_configured(std::move(builder));
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(*run, 0) << failure;
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    EXPECT_EQ(seen["wrong"], json::array()) << seen["wrong"].dump(1);
    // Each language words the hint its own way.
    std::set<std::string> hints;
    for (const auto& [language, hint] : seen["hints"].items()) hints.insert(hint.get<std::string>());
    EXPECT_EQ(hints.size(), 5U) << seen["hints"].dump();
    EXPECT_EQ(seen["hints"].value("en", ""), "Double-click to maximize or restore the window");
    EXPECT_TRUE(snapshot) << snapshot.error();
}

}  // namespace
}  // namespace sondrel
