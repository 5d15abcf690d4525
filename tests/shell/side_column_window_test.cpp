// The side column as a skipper meets it, in the real window under Xvfb at
// three window sizes (1600 x 1000, the configured 1440 x 900 and the
// smallest 1100 x 720): with two conversations titled with 200 characters
// (a question, and one long word), in every language of the language
// picker, no side panel scrolls sideways and every control stays inside
// the 440 px column; the assistant's picker cuts the long title with an
// ellipsis; the text fields of the account forms are as wide as the login
// field; the "save a spot here" popup of a map click follows a change of
// language; a reopened conversation shows the fish its answer used. With 50
// conversations stored, one opened far down the list shows its messages
// and its buttons in view, in the panel, which is what scrolls; closed, the
// list is back where it was. Pictures of the assistant and the sign-in form
// in Vietnamese and English, and of the sign-up form and the conversations
// (the newest open) in Vietnamese, are kept in the build directory
// (side-column-WxH-LANG-PANEL.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "lib/app_setup.hpp"
#include "shell/app_under_xvfb.hpp"
#include "shell/page_polling.hpp"
#include "shell/quiet_updates.hpp"
#include "shell/run_app.hpp"
#include "shell/stored_conversation.hpp"
#include "shell/window_size.hpp"
#include "store/chat_conversations.hpp"
#include "store/chat_store.hpp"
#include "support/fake_backend.hpp"

namespace sondrel {
namespace {

using nlohmann::json;
using testing::poll_page;
using testing::size_name;
using testing::WindowSize;

// 200 characters each: a skipper's whole question, and one word that has
// nowhere to break.
std::string long_question() {
    std::string title = "Ngày mai gió mùa đông bắc cấp mấy ở vùng biển phía đông nam Côn Đảo, "
                        "tàu mình nên ra bãi Hòn Khoai hay chờ thêm một ngày, và cá ngừ vây vàng "
                        "có còn ăn mồi ở độ sâu sáu mươi mét không?";
    while (title.size() < 400) title += " Thêm nữa.";
    // Cut at 200 characters (UTF-8 continuation bytes are not counted).
    std::size_t chars = 0;
    // Counting starts at byte 0; at is the byte offset reached so far, and chars is the number of
    // whole characters it covers.
    std::size_t at = 0;
    // Each pass takes one lead byte and then skips every continuation byte after it (top two bits
    // 10), so at always stops on a character boundary. For example, "ê" moves at by 2 and chars by
    // 1. If the padded text held fewer than 200 characters, the loop would stop at its end and
    // return it whole.
    while (at < title.size() && chars < 200) {
        ++at;
        while (at < title.size() && (static_cast<unsigned char>(title[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    // Cutting at a boundary keeps the result valid UTF-8, so the picker's title can be compared
    // with it byte for byte.
    return title.substr(0, at);
}

// Every language of the picker, every panel: what scrolls sideways and
// which visible control leaves the column. Then the assistant's picker with
// the long title, the widths of the account's text fields, and the map
// popup across a change of language.
constexpr const char* kColumnChecks = R"JS(
const side = document.getElementById('side');
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const wait = async (done) => { for (let i = 0; i < 100 && !done(); i++) await new Promise((r) => setTimeout(r, 50)); };
const setLanguage = async (code) => {
  const picker = document.getElementById('language');
  picker.value = code;
  picker.dispatchEvent(new Event('change'));
  await frames();
};
const showPanel = async (name) => {
  if (name === 'plans') {
    // Shown without its tab, whose list would be asked of the maker's server.
    for (const panel of side.querySelectorAll('.panel')) panel.hidden = panel.dataset.panel !== 'plans';
  } else {
    document.querySelector(`#tabs [data-tab="${name}"]`).click();
  }
  await frames();
  await new Promise((r) => setTimeout(r, 150));
  await frames();
};
const visible = (node) => node.getClientRects().length > 0;
const column = () => side.getBoundingClientRect();
const outside = (root) => {
  const box = column();
  return [...root.querySelectorAll('button, select, input, textarea')].filter(visible).filter((control) => {
    const r = control.getBoundingClientRect();
    return r.left < box.left - 0.5 || r.right > box.right + 0.5;
  }).map((control) => control.id || control.name || control.textContent.trim().slice(0, 40) || control.tagName);
};
const results = { window: [innerWidth, innerHeight], column: column().width, problems: [] };
const panels = [...document.querySelectorAll('#tabs [data-tab]')].map((tab) => tab.dataset.tab);
const languages = [...document.querySelectorAll('#language option')].map((option) => option.value);
// The account panel with the sign-up form open, and the assistant with the
// long conversation open, are the widest they get.
for (const language of languages) {
  await setLanguage(language);
  for (const name of panels) {
    await showPanel(name);
    if (name === 'account' && document.getElementById('signup-form').hidden) {
      document.getElementById('signup-open').click();
      await wait(() => !document.getElementById('signup-form').hidden);
      await frames();
    }
    if (name === 'assistant') {
      const picker = document.getElementById('assistant-conversation');
      await wait(() => picker.options.length >= 3);
      if (picker.value !== 'long-question') {
        picker.value = 'long-question';
        picker.dispatchEvent(new Event('change'));
        await wait(() => document.getElementById('assistant-messages').textContent.includes('cấp 6'));
      }
      await frames();
    }
    const panel = side.querySelector(`.panel[data-panel="${name}"]`);
    if (panel.scrollWidth > panel.clientWidth) {
      results.problems.push(`${language} ${name}: scrolls sideways (${panel.scrollWidth} > ${panel.clientWidth})`);
    }
    for (const control of outside(panel)) results.problems.push(`${language} ${name}: "${control}" leaves the column`);
  }
  if (side.scrollWidth > side.clientWidth) results.problems.push(`${language}: the column scrolls sideways`);
  for (const control of outside(document.getElementById('tabs'))) results.problems.push(`${language} tabs: "${control}"`);
}
await setLanguage('vi');
await showPanel('assistant');
const picker = document.getElementById('assistant-conversation');
const pickerBox = picker.getBoundingClientRect();
results.picker = {
  shown: picker.selectedOptions[0] ? picker.selectedOptions[0].textContent : null,
  whole: picker.selectedOptions[0] ? picker.selectedOptions[0].title : null,
  inside: pickerBox.right <= column().right - 10 && pickerBox.left >= column().left,
  // WebKit draws the ellipsis only on a choice without the system's look.
  ellipsis: getComputedStyle(picker).textOverflow === 'ellipsis' && getComputedStyle(picker).webkitAppearance === 'none',
  messages: document.getElementById('assistant-messages').textContent,
};

// Every text field of the account's forms, shown together for the measure.
await showPanel('account');
const forms = ['login-form', 'account-signed-in', 'signup-form', 'verify-form'].map((id) => document.getElementById(id));
const hidden = forms.map((form) => form.hidden);
for (const form of forms) form.hidden = false;
await frames();
const login = document.querySelector('#login-form input[name="login"]').getBoundingClientRect().width;
results.fieldWidths = [...document.querySelectorAll('#panel-account input[type="password"], #panel-account input[type="email"]')]
  .map((input) => [input.closest('form').id + ' ' + input.name, Math.round(input.getBoundingClientRect().width - login)]);
forms.forEach((form, i) => { form.hidden = hidden[i]; });

// A click in the middle of the map offers to save a spot there.
await showPanel('spots');
const map = document.getElementById('map').getBoundingClientRect();
const at = { clientX: map.left + map.width / 2, clientY: map.top + map.height / 2, bubbles: true, cancelable: true, button: 0 };
for (const type of ['mousedown', 'mouseup', 'click']) document.getElementById('map').dispatchEvent(new MouseEvent(type, at));
await frames();
const popupButton = () => document.querySelector('#map .map-popup button');
results.popup = [popupButton() ? popupButton().textContent : null];
await setLanguage('en');
results.popup.push(popupButton() ? popupButton().textContent : null);
await setLanguage('vi');
return results;
)JS";

// The 45th of the 50 conversations, scrolled to as a skipper would, then
// opened and closed: what scrolls, what of the opened conversation is
// inside both the window and the panel's visible box, and where the list
// stands after.
constexpr const char* kFarDownConversation = R"JS(
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const wait = async (done) => { for (let i = 0; i < 100 && !done(); i++) await new Promise((r) => setTimeout(r, 50)); return done(); };
const panel = document.getElementById('panel-chats');
const view = document.getElementById('chat-view');
const entries = () => [...document.querySelectorAll('#chat-list li.clickable')];
document.querySelector('#tabs [data-tab="chats"]').click();
const seen = { listed: await wait(() => entries().length >= 50) };
await frames();
const overflows = (node) => node.scrollHeight > node.clientHeight + 1;
seen.scrolls = {
  panel: overflows(panel),
  side: overflows(document.getElementById('side')),
  page: overflows(document.scrollingElement),
};
// Found by its title each time: a reading of the list asked for earlier
// (each showing of the panel asks) may draw the list anew meanwhile.
const title = entries()[44].querySelector('strong').textContent;
const entry = () => entries().find((item) => item.querySelector('strong').textContent === title);
entry().scrollIntoView({ block: 'center' });
await frames();
const before = { scrollTop: panel.scrollTop, top: entry().getBoundingClientRect().top };
entry().click();
seen.opened = await wait(() => !view.hidden && view.textContent.includes(title) && view.textContent.includes('giật cấp 6'));
await frames();
const shown = panel.getBoundingClientRect();
const inView = (node) => {
  const r = node.getBoundingClientRect();
  return r.height > 0 && r.top >= Math.max(0, shown.top) - 0.5 && r.bottom <= Math.min(innerHeight, shown.bottom) + 0.5;
};
seen.messagesInView = [...view.querySelectorAll('.chat-message')].map(inView);
seen.buttonsInView = [...view.querySelectorAll('.card-head button')].map(inView);
view.querySelector('button.close').click();
seen.closed = await wait(() => view.hidden);
await frames();
const again = entry();
// (Whole pixels: a scroll stops at them.)
seen.listMoved = {
  scrollTop: Math.round(panel.scrollTop - before.scrollTop),
  entry: again ? Math.round(again.getBoundingClientRect().top - before.top) : null,
};
seen.far = before.scrollTop;
return seen;
)JS";

// One picture's state: a language and a panel ("signup": the account's
// sign-up form; "account": its sign-in form; "chats": the newest
// conversation open).
std::string picture_state(const std::string& language, const std::string& panel) {
    // "signup" is not a tab of its own; it is the account tab with its sign-up form switched on.
    // Every other panel name is used as the tab name.
    const std::string tab = panel == "signup" ? "account" : panel;
    // The language and panel are pasted between single quotes, so they must be plain codes without
    // quotes, as every entry of the states list is. The page decides which branch applies. The
    // chats entry's click fires after 200 ms, inside the fixed 400 ms wait, so the conversation is
    // open when the picture is taken.
    return "const picker = document.getElementById('language');"
           "picker.value = '" + language + "'; picker.dispatchEvent(new Event('change'));"
           "document.querySelector('#tabs [data-tab=\"" + tab + "\"]').click();"
           "const signingUp = !document.getElementById('signup-form').hidden;"
           "if ('" + panel + "' === 'signup' && !signingUp) document.getElementById('signup-open').click();"
           "if ('" + panel + "' === 'account' && signingUp) document.getElementById('signup-back').click();"
           "if ('" + panel + "' === 'assistant') document.getElementById('assistant-question').value = "
           "'Tàu nên ra bãi nào?';"
           "if ('" + panel + "' === 'chats') setTimeout(() => document.querySelector('#chat-list li').click(), 200);"
           "await new Promise((r) => setTimeout(r, 400));"
           "return true;";
}

// Each instance runs the whole test at one of the window sizes listed at the end of the file.
class SideColumnWindowTest : public testing::AppUnderXvfb, public ::testing::WithParamInterface<WindowSize> {};

// The order is fixed: the column checks, then the far-down conversation, then the pictures one
// after another, and only then the exit. The assertions read what these steps left behind once
// run_app_at returns.
TEST_P(SideColumnWindowTest, EveryPanelStaysInsideTheColumnInEveryLanguage) {
    const WindowSize size = GetParam();
    testing::FakeBackend backend;
    // Sign-up is announced as enabled, which the checks rely on when they open the sign-up form.
    // One country has a very long name that the account panel must still hold.
    backend.answer("GET", "/api/v1/public/catalog",
                   testing::FakeAnswer::json(200, R"({"result":{"signup":{"enabled":true},"countries":[
                       {"code":"VN","name":"Việt Nam"},
                       {"code":"GS","name":"Quần đảo Nam Georgia và Nam Sandwich thuộc Vương quốc Liên hiệp Anh và Bắc Ireland"}]}})"));
    backend.answer("GET", "/api/v1/ai/status",
                   testing::FakeAnswer::json(200, R"({"result":{"configured":true,"model":"assistant"}})"));
    ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
    // The title is built once, so the stored conversation and the picker's expected full title are
    // the same string.
    const std::string question = long_question();

    testing::QuietUpdateService updates;
    // These are filled from callbacks on the main loop and read only after the run has ended.
    json checks;
    json far_down;
    std::string failure;
    std::vector<std::string> pictures;
    Status pictures_saved;

    // The updater's restart callback refuses with an error, so no update in this run can restart
    // the program.
    webview::AppBuilder builder = assemble_app(updates.updater([] { return Status{Error{"no restart in this test"}}; }));
    builder.setup([&](webview::App& app) -> Status {
        // The program's own setup comes first; if it fails, the test's setup stops and reports
        // that failure.
        Status status = app_setup(app);
        if (!status) return status;
        // Conversations are stored only when the app has an AssistantState.
        if (auto state = app.state<AssistantState>()) {
            // Older than the two long ones, which stay the newest.
            for (int trip = 1; trip <= 48; ++trip) {
                // 48 trips plus the two long conversations make the 50 that the far-down script
                // waits for. That script opens the entry at index 44.
                const std::string n = std::to_string(trip);
                // The first failed store returns at once and ends the setup with its Status.
                if (Status stored = testing::store_conversation(state->chats, "trip-" + n, "Chuyến biển " + n); !stored) {
                    return stored;
                }
            }
            if (Status stored = testing::store_conversation(state->chats, "long-question", question); !stored) return stored;
            // Two hundred 'W's are 200 bytes and 200 characters, with no point where a line could
            // break.
            if (Status stored = testing::store_conversation(state->chats, "long-word", std::string(200, 'W')); !stored) {
                return stored;
            }
        }
        // If the run is not finished within 150 s, this message is kept in failure and printed
        // when the exit code is checked.
        testing::give_up_after(app, 150'000, failure, "the page did not answer the checks in time");
        auto main = app.window("main");

        // The pictures, one after the other, then the end of the run.
        auto next_picture = std::make_shared<std::function<void(std::size_t)>>();
        // Each pair gives one picture, named side-column-WxH-LANG-PANEL.png. The three runs are
        // told apart by the size in the name.
        const std::vector<std::pair<std::string, std::string>> states = {
            {"vi", "assistant"}, {"en", "assistant"}, {"vi", "account"}, {"en", "account"}, {"vi", "signup"},
            {"vi", "chats"}, {"th", "assistant"}, {"zh-CN", "account"}, {"zh-TW", "signup"}};
        *next_picture = [&, main, states, next_picture](std::size_t index) {
            // Past the last picture, the run exits with 0, which the assertion after run_app_at
            // expects.
            if (index == states.size()) {
                app.exit(0);
                return;
            }
            const auto& [language, panel] = states[index];
            const std::string path = std::string(SONDREL_TEST_OUTPUT) + "/side-column-" + size_name(size) + "-" +
                                     language + "-" + panel + ".png";
            // The script's result is ignored; the picture is taken whatever the script returned.
            main->evaluate_script(picture_state(language, panel), [&, main, path, index, next_picture](Result<json>) {
                main->save_snapshot_png(path, [&, path, index, next_picture](Status saved) {
                    // Only a failure overwrites pictures_saved, so it keeps the last failed save.
                    // Otherwise it stays a default Status, the same value setup returns for
                    // success.
                    if (!saved) pictures_saved = saved;
                    // The path is recorded even when saving failed. The size check at the end then
                    // reports that path too.
                    pictures.push_back(path);
                    (*next_picture)(index + 1);
                });
            });
        };

        // The checks wait until the page is loaded, window.sondrel exists and the account status
        // shows text. This way the first reading of the account state is already drawn.
        poll_page(
            main,
            "return document.readyState === 'complete' && typeof window.sondrel === 'object' &&"
            " document.getElementById('account-status').textContent !== '';",
            [](const json& ready) { return ready == true; },
            [&, main, next_picture](json) {
                // Each script is started from the previous one's callback, so the two never run on
                // the page at the same time. The pictures only follow once both have answered.
                main->evaluate_script(kColumnChecks, [&, main, next_picture](Result<json> result) {
                    // A failed script leaves an object with an "error" key, and the assertions
                    // below stop on that key before reading any other field.
                    checks = result ? *result : json{{"error", result.error()}};
                    main->evaluate_script(kFarDownConversation, [&, next_picture](Result<json> scenario) {
                        far_down = scenario ? *scenario : json{{"error", scenario.error()}};
                        (*next_picture)(0);
                    });
                });
            });
        return {};
    });

    // run_app_at returns only after app.exit or a failure.
    const Result<int> code = testing::run_app_at(std::move(builder), size);
    ::unsetenv("SONDREL_BACKEND_URL");

    ASSERT_TRUE(code) << code.error();
    ASSERT_EQ(*code, 0) << failure;
    ASSERT_FALSE(checks.contains("error")) << checks.dump();
    // innerWidth and innerHeight must equal the size the window was asked for. Otherwise the size
    // parameter would not be what was measured.
    EXPECT_EQ(checks["window"], (json{size.width, size.height})) << "the window keeps the size asked for";
    // The column measures 440 px at each of the three sizes.
    EXPECT_EQ(checks["column"], 440);
    EXPECT_EQ(checks["problems"], json::array()) << checks["problems"].dump(1);

    const json& picker = checks["picker"];
    EXPECT_EQ(picker["whole"], question) << picker.dump();
    // "shown" is the option's visible text and "whole" its title attribute.
    const std::string shown = picker.value("shown", "");
    // The visible text must end in an ellipsis character and be shorter in bytes than the full
    // 200-character question.
    EXPECT_TRUE(shown.ends_with("…")) << shown;
    EXPECT_LT(shown.size(), question.size());
    EXPECT_EQ(picker["inside"], true) << "the picker's arrow stays in the column";
    EXPECT_EQ(picker["ellipsis"], true) << "the column cuts the title with an ellipsis";
    // The messages come from the reopened long-question conversation, so the line about the fish
    // used must be among them.
    EXPECT_NE(picker.value("messages", "").find("Đã dùng 0.25 cá"), std::string::npos)
        << "a reopened conversation shows the fish used: " << picker.dump();

    // Each entry holds the field's width minus the login field's width, rounded to whole pixels,
    // so 0 means exactly as wide.
    for (const json& field : checks["fieldWidths"]) EXPECT_EQ(field[1], 0) << "as wide as the login field: " << field;
    // Five password and email fields across the four account forms are expected.
    EXPECT_EQ(checks["fieldWidths"].size(), 5U) << checks["fieldWidths"].dump();
    // The popup's button is read in Vietnamese and again after switching to English, so it must
    // follow the change without reopening.
    EXPECT_EQ(checks["popup"], (json{"Lưu ngư trường tại đây", "Save a fishing spot here"})) << checks["popup"];

    ASSERT_FALSE(far_down.contains("error")) << far_down.dump();
    EXPECT_EQ(far_down["listed"], true) << far_down.dump();
    // Only the chats panel overflows vertically. Neither the side column nor the page may scroll.
    EXPECT_EQ(far_down["scrolls"], (json{{"panel", true}, {"side", false}, {"page", false}})) << "the panel scrolls";
    // "far" is the panel's scrollTop just before the conversation was opened. Above 1000 px means
    // the 45th entry really lay far down the list.
    EXPECT_GT(far_down.value("far", 0.0), 1000.0) << "the list was scrolled far down";
    EXPECT_EQ(far_down["opened"], true) << far_down.dump();
    // The opened conversation's two messages and its three header buttons must lie inside both the
    // window and the panel's visible box.
    EXPECT_EQ(far_down["messagesInView"], (json{true, true})) << "the opened conversation's messages are in view";
    EXPECT_EQ(far_down["buttonsInView"], (json{true, true, true})) << "rename, delete and close are in view";
    EXPECT_EQ(far_down["closed"], true) << far_down.dump();
    // After closing, both the panel's scrollTop and the entry's top, each rounded, are unchanged
    // from before opening.
    EXPECT_EQ(far_down["listMoved"], (json{{"scrollTop", 0}, {"entry", 0}})) << "closed, the list is where it was";

    EXPECT_TRUE(pictures_saved) << pictures_saved.error();
    // A picture of 1000 bytes or less is taken to be empty or broken.
    for (const std::string& picture : pictures) EXPECT_GT(std::filesystem::file_size(picture), 1000U) << picture;
}

// Each instance is named by size_name, so a failure shows which window size it came from.
INSTANTIATE_TEST_SUITE_P(WindowSizes, SideColumnWindowTest,
                         ::testing::Values(WindowSize{1600, 1000}, WindowSize{1440, 900}, WindowSize{1100, 720}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) { return size_name(size.param); });

}  // namespace
}  // namespace sondrel
