// The service ends the session while the window shows the skipper signed
// in, and a question is then asked, in the real window under Xvfb against a
// stand-in service on loopback. Whichever way the service ended it (a
// refresh refused once the access token had lapsed, a refresh refused after
// the gateway refused the token, or a 401 that a refresh could not mend),
// the header's chip, the account tab and the assistant all say at once that
// nobody is signed in, the account tab shows the sign-in form, and signing
// in there works without signing out first. The pictures of the assistant,
// the account tab and the signed-in page are kept in the build directory
// (session-ended-<case>-<place>.png).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/page_polling.hpp"
#include "shell/signed_in.hpp"
#include "shell/window_size.hpp"
#include "support/fake_backend.hpp"

namespace sondrel::session_ended_window {
namespace {

using nlohmann::json;
using testing::FakeAnswer;
using testing::RecordedRequest;

// What the scripts below share: waiting, and whether a part is shown.
constexpr const char* kHelpers = R"JS(
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const wait = async (done) => { for (let i = 0; i < 200 && !done(); i++) await sleep(50); return done(); };
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const shows = (id) => { const node = document.getElementById(id); return !node.hidden && node.getClientRects().length > 0; };
)JS";

// The page signed in as the test left it, in the case's language, with the
// assistant open and ready.
constexpr const char* kReady = R"JS(
const select = document.getElementById('language');
if (select.value !== LANGUAGE) {
  select.value = LANGUAGE;
  select.dispatchEvent(new Event('change'));
}
const chip = document.getElementById('account-chip');
const seen = {};
seen.signedIn = await wait(() => chip.textContent === 'skipper');
document.querySelector('#tabs [data-tab="assistant"]').click();
seen.ready = await wait(() => document.getElementById('assistant-status').textContent === READY);
return seen;
)JS";

// A question sent from the box, and what the page says once it has ended.
constexpr const char* kAsk = R"JS(
const box = document.getElementById('assistant-question');
const line = document.getElementById('assistant-message');
const head = document.getElementById('assistant-status');
const stop = document.getElementById('assistant-cancel');
const messages = document.getElementById('assistant-messages');
box.focus();
box.value = 'Gió đêm nay thế nào?';
box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
const seen = {};
seen.ended = await wait(() => stop.hidden && messages.textContent.length + line.textContent.length > 0 &&
  document.getElementById('account-chip').textContent !== 'skipper');
await frames();
seen.chip = document.getElementById('account-chip').textContent;
seen.head = head.textContent;
seen.line = line.hidden ? '' : line.textContent;
seen.thread = messages.textContent;
seen.box = box.value;
return seen;
)JS";

// The account tab as the skipper opens it then.
constexpr const char* kAccount = R"JS(
document.querySelector('#tabs [data-tab="account"]').click();
await frames();
return {
  status: document.getElementById('account-status').textContent,
  note: document.getElementById('account-note').textContent,
  signInForm: shows('login-form'),
  signOut: shows('account-signed-in'),
  chip: document.getElementById('account-chip').textContent,
};
)JS";

// Signing in there, through the form.
constexpr const char* kSignIn = R"JS(
const form = document.getElementById('login-form');
form.querySelector('input[name="login"]').value = 'hai';
form.querySelector('input[name="password"]').value = 'mat-khau';
form.requestSubmit();
const chip = document.getElementById('account-chip');
const seen = {};
seen.signedIn = await wait(() => chip.textContent === 'Trần Văn Hải');
await frames();
seen.status = document.getElementById('account-status').textContent;
seen.signInForm = shows('login-form');
seen.signOut = shows('account-signed-in');
return seen;
)JS";

struct Words {
    const char* language;
    const char* chip;
    const char* signed_out;
    const char* sign_in;  // the assistant's prompt to sign in
    const char* ready;
    const char* signed_in;
};
const Words kVietnamese{"vi", "Đăng nhập", "Chưa đăng nhập.", "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
                        "Trợ lý AI đã sẵn sàng.", "Đã đăng nhập: Trần Văn Hải"};
const Words kEnglish{"en", "Sign in", "Not signed in.", "Sign in to your Sondrel account to use the AI Assistant.",
                     "The AI assistant is ready.", "Signed in: Trần Văn Hải"};

struct Case {
    const char* name;
    const Words* words;
    bool lapsed;          // the access token has lapsed when the question is asked
    bool refresh_taken;   // the service still renews the token (and refuses the new one)
    bool question_taken;  // the program stored the question before it failed
    const char* failure;  // what the question met, in the thread or beside the box
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SessionEndedWindowTest : public testing::SignedInWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    // The service: until it revokes the session it takes the test's
    // sign-in; then it refuses every token but that of a new sign-in.
    void serve(const Case& c) {
        const auto accepted = [this](const RecordedRequest& sent) {
            const std::string* token = sent.header("Authorization");
            return token != nullptr && (*token == "Bearer access-new" || (!revoked && *token == "Bearer access-1"));
        };
        backend.on("GET", "/api/v1/ai/status", [accepted](const RecordedRequest& sent) {
            return accepted(sent) ? FakeAnswer::json(200, R"({"result":{"configured":true,"model":"assistant"}})")
                                  : FakeAnswer::json(401, R"({"errorCode":"unauthorized"})");
        });
        backend.on("GET", "/api/v1/fishing-zones", [accepted](const RecordedRequest& sent) {
            return accepted(sent) ? FakeAnswer::json(200, R"({"result":[]})") : FakeAnswer::json(401, "{}");
        });
        backend.on("POST", "/api/v1/ai/responses", [accepted](const RecordedRequest& sent) {
            return accepted(sent) ? FakeAnswer::json(500, "{}") : FakeAnswer::json(401, R"({"errorCode":"unauthorized"})");
        });
        const FakeAnswer refresh =
            c.refresh_taken
                ? FakeAnswer::json(200, R"({"result":{"accessToken":"access-2","refreshToken":"refresh-2",)"
                                        R"("accessTokenExpiresAt":"2099-01-01T00:00:00Z","user":{"id":1,"username":"skipper"}}})")
                : FakeAnswer::json(401, R"({"errorCode":"invalid_refresh_token"})");
        backend.answer("POST", "/api/v1/auth/refresh", refresh);
        backend.answer("POST", "/api/v1/auth/login",
                       FakeAnswer::json(200, R"({"result":{"accessToken":"access-new","refreshToken":"refresh-new",)"
                                             R"("accessTokenExpiresAt":"2099-01-01T00:00:00Z",)"
                                             R"("user":{"id":1,"username":"hai","fullname":"Trần Văn Hải"}}})"));
    }

    std::atomic<bool> revoked{false};
};

// One step's script with the helpers and the case's words before it.
std::string page_script(const char* script, const Words& words) {
    std::string whole = kHelpers;
    const auto put = [&whole](const std::string& name, const std::string& value) {
        whole += "const " + name + " = " + json(value).dump() + ";\n";
    };
    put("LANGUAGE", words.language);
    put("READY", words.ready);
    return whole + script;
}

TEST_P(SessionEndedWindowTest, TheWholePageShowsTheSkipperSignedOutAndSigningInWorks) {
    const Case& c = GetParam();
    const Words& words = *c.words;
    serve(c);
    const auto picture = [&c](const char* place) {
        return std::string(SONDREL_TEST_OUTPUT) + "/session-ended-" + c.name + "-" + place + ".png";
    };

    // Each step runs its script, keeps what the page said and the window's
    // picture, and goes on to the next; the last ends the run.
    struct Step {
        std::string script;
        std::string picture;  // none: no picture
        std::function<void(webview::App&)> then;  // what the service does next
    };
    std::vector<json> seen;
    std::vector<Status> saved;
    std::string failure;
    webview::AppBuilder builder = signed_in_app([&](webview::App& app) -> Status {
        auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
            {page_script(kReady, words), "",
             [this, &c](webview::App& running) {
                 revoked = true;
                 if (c.lapsed) testing::let_the_session_lapse(running);
             }},
            {page_script(kAsk, words), picture("assistant"), {}},
            {page_script(kAccount, words), picture("account"), {}},
            {page_script(kSignIn, words), picture("signed-in"), {}},
        });
        const auto window = app.window("main");
        auto run_step = std::make_shared<std::function<void(std::size_t)>>();
        *run_step = [&app, &seen, &saved, window, steps, run_step](std::size_t i) {
            if (i == steps->size()) return app.exit(0);
            window->evaluate_script((*steps)[i].script, [&app, &seen, &saved, window, steps, run_step,
                                                         i](Result<json> result) {
                seen.push_back(result ? *result : json{{"error", result.error()}});
                const Step& step = (*steps)[i];
                if (step.then) step.then(app);
                if (step.picture.empty()) return (*run_step)(i + 1);
                window->save_snapshot_png(step.picture, [&saved, run_step, i](Status status) {
                    saved.push_back(status);
                    (*run_step)(i + 1);
                });
            });
        };
        testing::give_up_after(app, 60'000, failure, "the page did not get through the steps in time");
        testing::poll_page(window, testing::kPageLoaded, [](const json& loaded) { return loaded == true; },
                           [run_step](json) { (*run_step)(0); });
        return {};
    });

    const Result<int> code = testing::run_app_at(std::move(builder), testing::WindowSize{1400, 900});
    ASSERT_TRUE(code) << code.error();
    ASSERT_EQ(*code, 0) << failure;
    ASSERT_EQ(seen.size(), 4U);
    for (const json& said : seen) ASSERT_FALSE(said.contains("error")) << said.dump();

    EXPECT_TRUE(seen[0].value("signedIn", false)) << seen[0].dump();
    EXPECT_TRUE(seen[0].value("ready", false)) << "the assistant was ready before: " << seen[0].dump();

    const json& asked = seen[1];
    EXPECT_TRUE(asked.value("ended", false)) << asked.dump();
    EXPECT_EQ(asked.value("chip", ""), words.chip) << asked.dump();
    EXPECT_EQ(asked.value("head", ""), words.sign_in) << asked.dump();
    const std::string question = "Gió đêm nay thế nào?";
    if (c.question_taken) {
        EXPECT_NE(asked.value("thread", "").find(c.failure), std::string::npos) << asked.dump();
        EXPECT_EQ(asked.value("box", "?"), "") << asked.dump();
    } else {
        EXPECT_EQ(asked.value("line", ""), c.failure) << asked.dump();
        EXPECT_EQ(asked.value("box", ""), question) << "the question stays in the box: " << asked.dump();
    }

    const json& account = seen[2];
    EXPECT_EQ(account.value("status", ""), words.signed_out) << account.dump();
    EXPECT_EQ(account.value("note", ""), words.sign_in) << account.dump();
    EXPECT_TRUE(account.value("signInForm", false)) << account.dump();
    EXPECT_FALSE(account.value("signOut", true)) << account.dump();

    const json& signed_in = seen[3];
    EXPECT_TRUE(signed_in.value("signedIn", false)) << signed_in.dump();
    EXPECT_EQ(signed_in.value("status", ""), words.signed_in) << signed_in.dump();
    EXPECT_FALSE(signed_in.value("signInForm", true)) << signed_in.dump();
    EXPECT_TRUE(signed_in.value("signOut", false)) << signed_in.dump();
    EXPECT_TRUE(backend.requests_to("/api/v1/auth/logout").empty()) << "no sign-out was needed";

    ASSERT_EQ(saved.size(), 3U);
    for (const Status& status : saved) EXPECT_TRUE(status) << status.error();
    for (const char* place : {"assistant", "account", "signed-in"}) {
        EXPECT_GT(std::filesystem::file_size(picture(place)), 1000U) << place;
    }
}

// The refresh refused before the program took the question: the reason
// stands beside the box. The gateway's own refusals come once the question
// is stored, and the reason is the conversation's error message.
INSTANTIATE_TEST_SUITE_P(
    WaysTheServiceEndsIt, SessionEndedWindowTest,
    ::testing::Values(Case{"lapsed", &kVietnamese, true, false, false, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI."},
                      Case{"revoked", &kEnglish, false, false, true,
                           "Sign in to your Sondrel account to use the AI Assistant."},
                      Case{"unmended", &kVietnamese, false, true, true,
                           "Phiên đăng nhập đã hết hạn hoặc chưa đăng nhập. Đăng nhập lại để dùng Trợ lý AI."}),
    [](const ::testing::TestParamInfo<Case>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace sondrel::session_ended_window
