// Signing in and out, the session snapshot and the password change, through
// the dispatcher against the fake backend: what is sent (byte for byte, or
// nothing), what the page is answered, the words in each language, and
// what a sign-out stops (a refresh's token, a running answer).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/account_dispatch_fixture.hpp"
#include "assistant/assistant_state.hpp"
#include "lib/data_stores.hpp"
#include "lib/session_end_event.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/session.hpp"
#include "sondrel_auth/device_identity.hpp"
#include "sondrel_auth/login_error_message.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::testing {
namespace {

constexpr const char* kLogin = "/api/v1/auth/login";
constexpr const char* kLogout = "/api/v1/auth/logout";
constexpr const char* kChange = "/api/v1/auth/change-password";
constexpr const char* kMe = "/api/v1/me";
constexpr const char* kRefresh = "/api/v1/auth/refresh";
constexpr const char* kResponses = "/api/v1/ai/responses";

using Account = AccountDispatch;

TEST_F(Account, SignInSendsTheTrimmedLoginAndAdoptsTheSession) {
    backend.answer("POST", kLogin,
                   FakeAnswer::json(200, R"({"result":{"accessToken":"a1","refreshToken":"r1",)"
                                         R"("accessTokenExpiresAt":"2030-01-01T00:00:00Z",)"
                                         R"("user":{"id":7,"username":"ha","email":"ha@x.vn","role":"captain"},)"
                                         R"("signed_out_devices":[" Old laptop ",{"id":3}]}})"));
    const PageAnswer answer = call("sondrel_login", R"({"login":"  ha@x.vn \t","password":" ","language":"en"})");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, R"({"signedIn":true,"backendUrl":")" + backend.base_url() +
                                R"(","user":{"email":"ha@x.vn","fullname":null,"id":7,"language":null,)"
                                R"("role":"captain","username":"ha"},"mustChangePassword":false,"message":null,)"
                                R"("signedOutDevices":["Old laptop","Unnamed device"]})");
    const auto sent = backend.requests_to(kLogin);
    ASSERT_EQ(sent.size(), 1U);
    const DeviceIdentity& device = device_identity();
    EXPECT_EQ(sent[0].body, R"({"client":"desktop","deviceName":)" + quoted(device.device_name) +
                                R"(,"device_name":)" + quoted(device.device_name) +
                                R"(,"device_os":)" + quoted(device.device_os) +
                                R"(,"login":"ha@x.vn","password":" "})");
    EXPECT_EQ(sent[0].header("Authorization"), nullptr);
    EXPECT_EQ(keychain->stored(), "r1");
    // The next session call uses the new token without asking anything.
    EXPECT_EQ(call("sondrel_session", R"({"language":"en"})").json()["signedIn"], true);
    EXPECT_EQ(backend.requests().size(), 1U);
}

// Whichever command finds that the service has ended the session, the
// page hears "session-ended" with null for its payload; the user's own
// sign-out sends nothing.
TEST_F(Account, TheServiceEndingTheSessionIsSentToThePage) {
    send_session_end_to_page(app);
    const auto sent = [this] {
        std::vector<std::string> found;
        for (const FakeApp::SentEvent& event : app.events()) found.push_back(event.name + " " + event.payload);
        return found;
    };
    backend.answer("POST", kLogout, FakeAnswer::json(200, "{}"));
    sign_in(3600);
    EXPECT_EQ(call("sondrel_logout").value, "null");
    auth->background.wait_idle();
    EXPECT_TRUE(sent().empty()) << "the user's own sign-out";

    sign_in(0);
    backend.answer("POST", kRefresh, FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"));
    EXPECT_EQ(call("sondrel_session", R"({"language":"en"})").json()["signedIn"], false);
    auth->background.wait_idle();
    EXPECT_EQ(sent(), std::vector<std::string>{"session-ended null"});
}

TEST_F(Account, SignInWithoutLoginOrPasswordSendsNothing) {
    for (const char* args : {R"({"login":" \u3000 ","password":"secret"})", R"({"login":"ha","password":""})"}) {
        EXPECT_EQ(call("sondrel_login", args).value, R"("Nhập tên đăng nhập (hoặc email) và mật khẩu.")") << args;
    }
    EXPECT_EQ(call("sondrel_login", R"({"login":"","password":"","language":"en"})").value,
              R"("Enter your username (or email) and password.")");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(Account, RefusedSignInIsWordedByItsCode) {
    struct Case {
        int status;
        const char* body;
        const char* language;
        const char* text;
    };
    const Case cases[] = {
        {401, R"({"errorCode":"invalid_credentials"})", "en", "Wrong username/email or password."},
        {401, R"({"errorCode":"invalid_credentials"})", "vi", "Tên đăng nhập/email hoặc mật khẩu không đúng."},
        {401, R"({"errorCode":"invalid_credentials"})", "zh-CN", "用户名/邮箱或密码不正确。"},
        {401, R"({"errorCode":"invalid_credentials"})", "zh-TW", "使用者名稱/電子郵件或密碼不正確。"},
        {401, R"({"errorCode":"invalid_credentials"})", "th", "ชื่อผู้ใช้/อีเมล หรือรหัสผ่านไม่ถูกต้อง"},
        {403, R"({"errorCode":"account_disabled"})", "zh-CN", "这个账户已停用。请联系支持。"},
        {429, R"({"errorCode":"too_many_attempts"})", "zh-TW", "失敗次數太多。請過幾分鐘再試。"},
        {403, R"({"errorCode":"Invalid_Credentials","message":"Tài khoản chờ duyệt"})", "en", "Tài khoản chờ duyệt"},
        {403, R"({"errorCode":"pending","message":""})", "en", "That did not work. Try again later."},
        {403, R"({"errorCode":"pending"})", "zh-CN", "未能完成。请稍后再试。"},
        {400, "<html>bad</html>", "th", "ทำรายการไม่สำเร็จ กรุณาลองใหม่ภายหลัง"},
        {500, R"({"errorCode":"invalid_credentials","message":"db down"})", "en",
         "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again."},
        {502, "", "zh-TW", "連不上 Sondrel 伺服器。請檢查網路（網際網路/VSAT）後再試。"},
        // A 200 without a refresh token is no sign-in.
        {200, R"({"result":{"accessToken":"a1"}})", "en",
         "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again."},
    };
    for (const Case& c : cases) {
        backend.answer("POST", kLogin, FakeAnswer::json(c.status, c.body));
        const PageAnswer answer = call("sondrel_login", std::string(R"({"login":"ha","password":"pw","language":")") +
                                                            c.language + "\"}");
        EXPECT_FALSE(answer.ok) << c.body;
        EXPECT_EQ(answer.value, quoted(c.text)) << c.status << ' ' << c.body << ' ' << c.language;
    }
    EXPECT_FALSE(keychain->stored());
    std::lock_guard lock(auth->session_mutex);
    EXPECT_FALSE(auth->session);
}

TEST_F(Account, EveryLoginErrorCodeHasItsOwnTextInEachLanguage) {
    const char* codes[] = {"account_disabled",    "too_many_attempts",      "password_too_long",
                           "password_too_short",  "password_unchanged",     "invalid_credentials",
                           "password_matches_login", "invalid_current_password"};
    for (const char* code : codes) {
        const std::string en = login_error_message(code, "x", UiLanguage::english);
        EXPECT_NE(en, "x") << code;
        EXPECT_NE(login_error_message(code, "x", UiLanguage::vietnamese), en) << code;
        EXPECT_NE(login_error_message(code, "x", UiLanguage::thai), en) << code;
        // Every row has a Chinese rendering.
        EXPECT_NE(login_error_message(code, "x", UiLanguage::simplified_chinese), en) << code;
        EXPECT_NE(login_error_message(code, "x", UiLanguage::traditional_chinese), en) << code;
    }
}

TEST_F(Account, SignOutWithoutASessionSendsNothing) {
    const PageAnswer answer = call("sondrel_logout");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "null");
    EXPECT_TRUE(backend.requests().empty());
}

// The page is answered as soon as the session has gone: the backend is
// told in the background, and its answer (here held back) is not waited
// for.
TEST_F(Account, SignOutAnswersBeforeTheBackendIsTold) {
    keychain->value = "refresh-1";
    sign_in(3600);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    backend.on("POST", kLogout, [released](const RecordedRequest&) {
        EXPECT_TRUE(ready_within(released)) << "the sign-out request waited to be answered";
        return FakeAnswer::json(500, "");
    });
    EXPECT_EQ(call("sondrel_logout").value, "null");
    {
        std::lock_guard lock(auth->session_mutex);
        EXPECT_FALSE(auth->session);
    }
    EXPECT_FALSE(keychain->stored());
    EXPECT_EQ(call("sondrel_session", R"({"language":"en"})").value,
              R"({"signedIn":false,"backendUrl":")" + backend.base_url() +
                  R"(","user":null,"mustChangePassword":false,)"
                  R"("message":"Sign in to your Sondrel account to use the AI Assistant.","signedOutDevices":[]})");
    EXPECT_TRUE(wait_until([&] { return !backend.requests_to(kLogout).empty(); }))
        << "waited for the sign-out request to reach the backend";
    release.set_value();
    auth->background.wait_idle();
    ASSERT_EQ(backend.requests_to(kLogout).size(), 1U);
    EXPECT_EQ(backend.requests_to(kLogout).at(0).body, R"({"refreshToken":"refresh-1"})");
}

// A sign-out while a refresh is under way does not wait for it: the page is
// answered, and a caller waiting for that refresh finds nobody signed in,
// while the service still holds the refresh. When the refresh ends it keeps
// nothing (the keychain stays empty, the next start finds nobody signed
// in) and tells the service of the sign-out with the refresh token that is
// live then: the new one, the old one when the refresh failed, none when
// it was refused.
TEST_F(Account, SignOutDuringARefreshLeavesNothingToRestore) {
    struct Case {
        const char* what;
        FakeAnswer refresh;
        const char* told;  // the refresh token the sign-out sends, or null
    };
    const Case cases[] = {
        {"a refresh that succeeds", token_answer("access-2", "refresh-2", kStartSeconds + 3600), "refresh-2"},
        {"a refresh that fails", FakeAnswer::json(503, R"({"message":"busy"})"), "refresh-1"},
        {"a refresh that is refused", FakeAnswer::json(401, ""), nullptr},
    };
    for (const Case& c : cases) {
        keychain->value = "refresh-1";
        sign_in(0);
        HeldRefresh refresh(backend, c.refresh);
        const std::size_t told_before = backend.requests_to(kLogout).size();
        auto waiting = std::async(std::launch::async, [this] { return ensure_session(*auth); });
        ASSERT_TRUE(refresh.arrived()) << c.what << ": waited for the refresh";
        EXPECT_EQ(call("sondrel_logout").value, "null") << c.what;
        const bool left = ready_within(waiting);
        refresh.let_go();
        ASSERT_TRUE(left) << c.what << ": the caller waited for the refresh";
        EXPECT_EQ(waiting.get().state, SessionCheck::State::signed_out) << c.what;
        auth->background.wait_idle();
        EXPECT_FALSE(keychain->stored()) << c.what;
        EXPECT_EQ(ensure_session(*auth).state, SessionCheck::State::signed_out) << c.what;
        const std::unique_ptr<AuthState> next_start = make_auth();
        EXPECT_EQ(ensure_session(*next_start).state, SessionCheck::State::signed_out) << c.what;
        const std::vector<RecordedRequest> told = backend.requests_to(kLogout);
        if (c.told) {
            ASSERT_EQ(told.size() - told_before, 1U) << c.what;
            EXPECT_EQ(told.back().body, std::string(R"({"refreshToken":")") + c.told + R"("})") << c.what;
        } else {
            EXPECT_EQ(told.size(), told_before) << c.what;
        }
    }
}

// The assistant beside the account: its stores in a folder of the test's,
// and questions asked through the dispatcher as the page asks them.
class AccountWithAnswers : public AccountDispatch {
protected:
    AccountWithAnswers() {
        auto stores = open_data_stores(folder.path().string(), system_clock_now());
        EXPECT_TRUE(stores) << stores.error();
        if (!stores) return;
        assistant = std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats);
        // The test owns it, so that its stores close before their folder goes.
        app.manage(std::shared_ptr<AssistantState>(assistant.get(), [](AssistantState*) {}));
    }
    ~AccountWithAnswers() override {
        // A turn the sign-out did not stop would outlive the state it uses.
        if (!assistant) return;
        (void)cancel_all_requests(assistant->running_requests);
        EXPECT_TRUE(wait_until([&] {
            auto running = assistant->running_requests.lock();
            return running && (*running)->empty();
        }));
    }

    std::future<PageAnswer> ask(const std::string& id, const std::string& conversation) {
        return std::async(std::launch::async, [this, id, conversation] {
            return call("assistant_chat", R"({"request":{"requestId":")" + id + R"(","conversationId":")" +
                                              conversation + R"(","userMessageId":"u-)" + id +
                                              R"(","assistantMessageId":"a-)" + id +
                                              R"(","message":"Where are the fish?","language":"en"}})");
        });
    }

    // The answer ended stopped, stored as a stopped answer under its question.
    void expect_stopped(std::future<PageAnswer>& asked, const std::string& conversation, const char* what) {
        // The call gives up by itself ("no answer") after the test's wait limit.
        const PageAnswer answer = asked.get();
        ASSERT_TRUE(answer.ok) << what << ": " << answer.value;
        EXPECT_EQ(answer.json()["message"]["meta"]["cancelled"], true) << what << ": " << answer.value;
        auto loaded = load_chat_messages(assistant->chats, conversation);
        ASSERT_TRUE(loaded && *loaded) << what;
        const std::vector<ChatMessage>& messages = (*loaded)->messages;
        ASSERT_EQ(messages.size(), 2U) << what;
        EXPECT_EQ(messages[0].text, "Where are the fish?") << what;
        EXPECT_EQ(messages[1].role, "assistant") << what;
        EXPECT_EQ(messages[1].meta["cancelled"], true) << what;
    }

    TempDir folder;
    std::shared_ptr<AssistantState> assistant;
};

// Signing out stops a running answer, whatever the gateway does: here it
// took the question and sends nothing, and would hold it until the
// client's limit of minutes. The answer ends cancelled at once, stored as
// a stopped answer under its question, and the turn starts no refresh.
TEST_F(AccountWithAnswers, SignOutStopsARunningAnswer) {
    ASSERT_TRUE(assistant);
    keychain->value = "refresh-1";
    sign_in(3600);
    backend.answer("POST", kResponses, FakeAnswer::silence());
    auto answered = ask("req-1", "conv-1");
    EXPECT_TRUE(wait_until([&] { return !backend.requests_to(kResponses).empty(); }))
        << "waited for the gateway to take the question";
    EXPECT_EQ(call("sondrel_logout").value, "null");
    expect_stopped(answered, "conv-1", "the running answer");
    EXPECT_EQ(backend.requests_to(kResponses).size(), 1U);
    EXPECT_TRUE(backend.requests_to(kRefresh).empty());
}

// Two answers run when the user signs out: one Stop was pressed on just
// before, the other streams. Both end stopped, each stored under its
// question, and neither starts a refresh.
TEST_F(AccountWithAnswers, SignOutStopsEveryRunningAnswer) {
    ASSERT_TRUE(assistant);
    keychain->value = "refresh-1";
    sign_in(3600);
    backend.answer("POST", kResponses, FakeAnswer::silence());
    auto stopping = ask("req-1", "conv-1");
    auto streaming = ask("req-2", "conv-2");
    EXPECT_TRUE(wait_until([&] { return backend.requests_to(kResponses).size() == 2; }))
        << "waited for the gateway to take both questions";
    EXPECT_TRUE(call("assistant_cancel", R"({"requestId":"req-1"})").ok);
    EXPECT_EQ(call("sondrel_logout").value, "null");
    expect_stopped(stopping, "conv-1", "the answer being stopped");
    expect_stopped(streaming, "conv-2", "the streaming answer");
    EXPECT_EQ(backend.requests_to(kResponses).size(), 2U);
    EXPECT_TRUE(backend.requests_to(kRefresh).empty());
}

// A question waiting for its token refresh when the user signs out is
// stopped before the session goes: it ends as a stopped answer stored under
// the question, not as a refusal that keeps nothing of what was asked. The
// sign-out answers while the service still holds the refresh, and the
// refresh, when it ends, keeps nothing.
TEST_F(AccountWithAnswers, SignOutStopsAQuestionWaitingForItsRefresh) {
    ASSERT_TRUE(assistant);
    keychain->value = "refresh-1";
    sign_in(0);
    HeldRefresh refresh(backend, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    auto asked = ask("req-1", "conv-1");
    ASSERT_TRUE(refresh.arrived()) << "waited for the question's refresh";
    EXPECT_EQ(call("sondrel_logout").value, "null");
    const bool ended = ready_within(asked);
    refresh.let_go();
    ASSERT_TRUE(ended) << "the question waited for its refresh";
    expect_stopped(asked, "conv-1", "the question waiting for its refresh");
    auth->background.wait_idle();
    EXPECT_FALSE(keychain->stored());
    EXPECT_TRUE(backend.requests_to(kResponses).empty());
    EXPECT_EQ(call("sondrel_session").json()["signedIn"], false);
}

// What the sign-out stops once the session has gone (a question that had
// its token just before) it stops with the session already gone, and with
// the refresh under way already let go.
TEST_F(Account, SignOutStopsWhatRunsOnceTheSessionIsGone) {
    sign_in(0);
    HeldRefresh refresh(backend, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    auto waiting = std::async(std::launch::async, [this] { return ensure_session(*auth); });
    ASSERT_TRUE(refresh.arrived()) << "waited for the refresh";
    int stops = 0;
    sondrel_logout(*auth, [&] {
        ++stops;
        std::lock_guard lock(auth->session_mutex);
        EXPECT_FALSE(auth->session);
        EXPECT_FALSE(auth->refresh_run);
    });
    EXPECT_EQ(stops, 1);
    const bool left = ready_within(waiting);
    refresh.let_go();
    ASSERT_TRUE(left) << "the caller waited for the refresh the sign-out let go";
    EXPECT_EQ(waiting.get().state, SessionCheck::State::signed_out);
}

// A keychain whose delete waits until the test lets it go on.
class SlowDeleteKeychain final : public secrets::SecretStore {
public:
    Result<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex_);
        return value_;
    }
    Status write(std::string_view secret) override {
        std::lock_guard lock(mutex_);
        value_ = std::string(secret);
        return {};
    }
    Status remove() override {
        deleting.set_value();
        EXPECT_TRUE(ready_within(may_delete.get_future())) << "the keychain's delete waited to be let go";
        std::lock_guard lock(mutex_);
        value_.reset();
        return {};
    }

    std::promise<void> deleting;
    std::promise<void> may_delete;

private:
    std::mutex mutex_;
    std::optional<std::string> value_ = "stored-refresh";
};

// Just after start-up nothing has read the keychain yet. A session check
// that runs while a sign-out is deleting the stored token must not bring
// that token back.
TEST_F(Account, SessionCheckDuringSignOutFindsNobodySignedIn) {
    auto slow = std::make_shared<SlowDeleteKeychain>();
    auth->keychain = slow;
    backend.answer("POST", "/api/v1/auth/refresh", token_answer("a2", "r2", kStartSeconds + 3600));
    std::thread signing_out([this] { EXPECT_EQ(call("sondrel_logout").value, "null"); });
    EXPECT_TRUE(ready_within(slow->deleting.get_future())) << "waited for the sign-out to delete the stored token";
    const PageAnswer during = call("sondrel_session", R"({"language":"en"})");
    slow->may_delete.set_value();
    signing_out.join();
    EXPECT_EQ(during.json()["signedIn"], false) << during.value;
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(call("sondrel_session").json()["signedIn"], false);
}

TEST_F(Account, PasswordChangeWhileSignedOut) {
    EXPECT_EQ(call("sondrel_change_password", R"({"currentPassword":"a","newPassword":"b","language":"en"})").value,
              R"("Your session has ended. Sign in again, then change the password.")");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(Account, PasswordChangeRefreshesTheUser) {
    sign_in(3600, R"({"id":1,"username":"ha","mustChangePassword":true})");
    EXPECT_EQ(call("sondrel_session", R"({"language":"en"})").json()["message"],
              "An administrator set this account's password. Change it to continue.");
    backend.answer("POST", kChange, FakeAnswer::json(200, R"({"result":{}})"));
    backend.answer("GET", kMe, FakeAnswer::json(200, R"({"result":{"id":1,"username":"ha","role":"owner"}})"));
    const PageAnswer answer =
        call("sondrel_change_password", R"({"currentPassword":" old ","newPassword":"","language":"en"})");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.json()["mustChangePassword"], false);
    EXPECT_EQ(answer.json()["user"]["role"], "owner");
    EXPECT_EQ(answer.json()["message"], nullptr);
    const auto sent = backend.requests_to(kChange);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].body, R"({"currentPassword":" old ","newPassword":""})");
    ASSERT_NE(sent[0].header("Authorization"), nullptr);
    EXPECT_EQ(*sent[0].header("Authorization"), "Bearer access-1");
    const auto me = backend.requests_to(kMe);
    ASSERT_EQ(me.size(), 1U);
    EXPECT_EQ(*me[0].header("Authorization"), "Bearer access-1");
    EXPECT_TRUE(me[0].body.empty());
}

TEST_F(Account, PasswordChangeRefusalsAndFailures) {
    sign_in(3600, R"({"id":1,"mustChangePassword":true})");
    struct Case {
        int status;
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {400, R"({"errorCode":"password_too_short"})", "The new password needs at least 8 characters."},
        {400, R"({"errorCode":"invalid_current_password"})", "The current password is wrong."},
        // A 401 is worded like any refusal and not tried again.
        {401, R"({"errorCode":"invalid_token","message":"token expired"})", "token expired"},
        {503, R"({"message":"maintenance"})",
         "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again."},
    };
    for (const Case& c : cases) {
        backend.answer("POST", kChange, FakeAnswer::json(c.status, c.body));
        EXPECT_EQ(call("sondrel_change_password", R"({"currentPassword":"a","newPassword":"b","language":"en"})").value,
                  quoted(c.text))
            << c.status;
    }
    EXPECT_EQ(backend.requests_to(kChange).size(), std::size(cases));
    EXPECT_TRUE(backend.requests_to("/api/v1/auth/refresh").empty());
    EXPECT_TRUE(backend.requests_to(kMe).empty());
}

TEST_F(Account, PasswordChangeKeepsTheUserWhenMeFails) {
    sign_in(3600, R"({"id":1,"mustChangePassword":true})");
    backend.answer("POST", kChange, FakeAnswer::json(200, "{}"));
    for (const FakeAnswer& me : {FakeAnswer::json(500, ""), FakeAnswer::json(200, R"({"user":{}})")}) {
        backend.answer("GET", kMe, me);
        const PageAnswer answer = call("sondrel_change_password", R"({"currentPassword":"a","newPassword":"b"})");
        ASSERT_TRUE(answer.ok) << answer.value;
        EXPECT_EQ(answer.json()["mustChangePassword"], true);
    }
}

TEST_F(Account, ArgumentsAreCheckedBeforeTheBodyRuns) {
    struct Case {
        const char* command;
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {"sondrel_login", R"({"password":"x"})",
         R"("invalid args `login` for command `sondrel_login`: command sondrel_login missing required key login")"},
        {"sondrel_login", R"({"login":"ha","password":null})",
         R"("invalid args `password` for command `sondrel_login`: invalid type: null, expected a string")"},
        {"sondrel_login", R"({"login":"ha","password":"x","language":7})",
         R"("invalid args `language` for command `sondrel_login`: invalid type: integer `7`, expected a string")"},
        {"sondrel_change_password", R"({"currentPassword":"a"})",
         R"("invalid args `newPassword` for command `sondrel_change_password`: command sondrel_change_password missing required key newPassword")"},
        {"sondrel_session", R"({"language":["en"]})",
         R"("invalid args `language` for command `sondrel_session`: invalid type: sequence, expected a string")"},
    };
    for (const Case& c : cases) {
        const PageAnswer answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.answer) << c.command << ' ' << c.args;
    }
    EXPECT_TRUE(backend.requests().empty());
}

TEST(AccountState, CommandsBeforeTheStateIsManagedAreRefused) {
    FakeApp app;
    auto outbox = std::make_shared<webview::PageOutbox>(nullptr);
    webview::Invocation invocation;
    invocation.command = "sondrel_session";
    invocation.args_text = "{}";
    invocation.payload = nlohmann::json::object();
    invocation.app = &app;
    invocation.page = webview::PageConnection{outbox, outbox->current_page()};
    invocation.responder = webview::Responder(invocation.page, 1, "sondrel_session");
    ASSERT_TRUE(invoke_handler(invocation));
    std::string batch;
    EXPECT_TRUE(wait_until([&] { return !(batch = outbox->take_batch()).empty(); })) << "waited for the refusal";
    EXPECT_NE(batch.find("state not managed for field `auth` on command `sondrel_session`"), std::string::npos)
        << batch;
}

}  // namespace
}  // namespace sondrel::testing
