// The chat command with stand-in turns: a real chat store in a temporary
// folder, a session against the fake backend on loopback, and a recording
// application. For every way a question can end: what is stored, the events
// the page got, the answer, and no running request left behind.
#include "assistant/chat_command.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "assistant/gateway/gateway_call.hpp"
#include "assistant/turn/assistant_event.hpp"
#include "dispatch/fake_app.hpp"
#include "chat_store/chat_test_support.hpp"
#include "lib/commands/chat_commands.hpp"
#include "lib/data_stores.hpp"
#include "sondrel_auth/session_test_support.hpp"
#include "support/loopback.hpp"
#include "support/refusing_trigger.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace sondrel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

// The refresh path the fake backend is told to answer in the session cases.
constexpr const char* kRefresh = "/api/v1/auth/refresh";
// English messages for a missing session and for a backend that cannot be reached or answers with
// a server error.
constexpr const char* kSignInEn = "Sign in to your Sondrel account to use the AI Assistant.";
constexpr const char* kUnreachableEn =
    "Cannot reach the Sondrel server. Check the network (Internet/VSAT) and try again.";

// A successful outcome with no fish charged, no balance, no model or stop reason, and default
// token usage; cancelled becomes the stored meta's cancelled flag.
TurnOutcome success(bool cancelled = false) {
    return TurnOutcome{std::nullopt, std::nullopt, TurnSuccess{std::nullopt, std::nullopt, TokenUsage{}, cancelled}};
}

// A turn that answers "Hello" and records what it was given.
struct RecordingTurn {
    std::optional<std::string> question;
    std::optional<std::string> turn_id;
    std::vector<HistoryItem> history;
    std::optional<UiLanguage> language;
    // True when the context carried a guide pointer.
    bool had_guide = false;

    // The lambda captures this, so the RecordingTurn must outlive every chat call it is given to.
    RunTurn run() {
        return [this](TurnContext& turn) {
            question = turn.question;
            turn_id = turn.turn_id;
            history = turn.history;
            language = turn.language;
            had_guide = turn.guide != nullptr;
            turn.parts.parts.push_back({{"type", "text"}, {"text", "Hello"}});
            return success();
        };
    }
};

// Opens the data stores in the temporary folder, builds the assistant state from them and signs in
// with a refresh token in the keychain. Each test thus starts with a live session and empty
// stores.
class ChatCommandTest : public SessionFixture {
protected:
    ChatCommandTest() {
        auto stores = open_data_stores(folder.path().string(), system_clock_now());
        EXPECT_TRUE(stores) << stores.error();
        state = std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats);
        keychain->value = "refresh-1";
        sign_in(3600);
    }

    // Message ids are derived from the request id with u- and a- prefixes, so requests with
    // distinct ids never collide on message ids. The language is English.
    static ChatRequest request(const std::string& message = "Where are the fish?", const std::string& request_id = "req-1",
                               const std::string& conversation_id = "conv-1") {
        ChatRequest r;
        r.request_id = request_id;
        r.conversation_id = conversation_id;
        r.user_message_id = "u-" + request_id;
        r.assistant_message_id = "a-" + request_id;
        r.message = message;
        r.language = "en";
        return r;
    }

    // Every call shares the fixture's fake app, state and session.
    Result<ordered_json> chat(const ChatRequest& r, const RunTurn& turn) {
        return assistant_chat(app, *state, *auth, r, turn);
    }

    // Returns an empty list both when loading fails, which is also marked as a failure, and when
    // the conversation does not exist.
    std::vector<ChatMessage> stored(const std::string& conversation_id = "conv-1") {
        auto loaded = load_chat_messages(state->chats, conversation_id);
        EXPECT_TRUE(loaded) << loaded.error();
        if (!loaded || !*loaded) return {};
        return (*loaded)->messages;
    }

    // True only when the load succeeds and finds the conversation.
    bool conversation_exists(const std::string& conversation_id = "conv-1") {
        auto loaded = load_chat_messages(state->chats, conversation_id);
        return loaded && *loaded;
    }

    // Counts the entries in running_requests; a poisoned lock fails the test and counts as zero.
    std::size_t running() {
        auto map = state->running_requests.lock();
        EXPECT_TRUE(map);
        return map ? (*map)->size() : 0;
    }

    // Runs SQL on the store's file through a connection of its own (the
    // store sees the change at its next statement).
    void run_sql(const std::string& sql) {
        sqlite3* db = nullptr;
        // Opens the store's file by path, a second connection beside the store's own.
        ASSERT_EQ(sqlite3_open((folder.path() / "assistant.sqlite3").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        // sqlite3_free accepts null, so the message is freed whether or not one was set.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Runs SQL on the store's own connection (where a TEMP trigger acts).
    void on_store(const std::string& sql) {
        auto db = lock_chat_store(state->chats);
        ASSERT_TRUE(db) << db.error();
        auto done = db->db().execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }

    // Creates conv-1 and appends one message per role, in order, with ids m0, m1, … and texts text
    // 0, text 1, ….
    void store_messages(const std::vector<std::string>& roles) {
        ASSERT_TRUE(create_conversation(state->chats, "conv-1", "Old question"));
        for (std::size_t i = 0; i < roles.size(); ++i) {
            ChatMessage m;
            m.id = "m" + std::to_string(i);
            m.role = roles[i];
            m.text = "text " + std::to_string(i);
            ASSERT_TRUE(append_chat_message(state->chats, "conv-1", m));
        }
    }

    // Members are destroyed in reverse order, so the state and its stores go before the folder
    // holding their files.
    TempDir folder;
    FakeApp app;
    std::shared_ptr<AssistantState> state;
};

TEST_F(ChatCommandTest, SuccessStoresQuestionAndAnswerAndAnswersInOrder) {
    // The open thinking part's start; the stored part gets an ms key when it is closed.
    const auto started = std::chrono::steady_clock::now();
    // This turn emits one text delta and leaves a mix of parts, some open, blank or malformed, for
    // the command to settle.
    const RunTurn turn = [&](TurnContext& t) {
        emit_assistant_event(t.app, {t.request_id, assistant_events::TextDelta{"Hello"}});
        t.parts.parts.push_back({{"type", "text"}, {"text", "  Hello "}});
        t.parts.parts.push_back({{"type", "thinking"}, {"text", "hmm"}});
        t.parts.thinking_started = started;
        t.parts.parts.push_back({{"type", "tool"}, {"name", "get_vessels"}, {"state", "running"}});
        t.parts.parts.push_back({{"type", "tool"}, {"name", "get_spots"}, {"state", "done"}});
        t.parts.parts.push_back({{"type", "text"}, {"text", " \n "}});
        t.parts.parts.push_back({{"type", "text"}, {"text", "World"}});
        // A text part whose text is a number is stored among the parts but left out of the answer
        // text.
        t.parts.parts.push_back({{"type", "text"}, {"text", 5}});
        // The first two values are the fish charged and the fish balance, stored in meta as
        // fishCharged and fishBalance.
        return TurnOutcome{0.125, 9.5,
                           TurnSuccess{"model-x", "completed", TokenUsage{1, 2, 3, 4, 5}, false}};
    };
    auto answer = chat(request(), turn);
    ASSERT_TRUE(answer) << answer.error();

    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].id, "u-req-1");
    EXPECT_EQ(messages[0].role, "user");
    EXPECT_EQ(messages[0].text, "Where are the fish?");
    EXPECT_EQ(messages[0].parts.dump(), "[]");
    EXPECT_EQ(messages[0].meta.dump(), "{}");

    ChatMessage reply = messages[1];
    EXPECT_EQ(reply.id, "a-req-1");
    EXPECT_EQ(reply.role, "assistant");
    // Text parts are trimmed, the blank and non-string ones are skipped, and the rest are joined
    // by a blank line: "  Hello " and "World" give Hello, blank line, World.
    EXPECT_EQ(reply.text, "Hello\n\nWorld");
    // The duration varies between runs, so its type is checked and it is then zeroed before the
    // meta is compared.
    ASSERT_TRUE(reply.meta["durationMs"].is_number_unsigned());
    reply.meta["durationMs"] = 0;
    // The charge 0.125 is rounded to 0.13, and the meta keys come out sorted.
    EXPECT_EQ(reply.meta.dump(),
              R"({"cancelled":false,"durationMs":0,"fishBalance":9.5,"fishCharged":0.13,"model":"model-x",)"
              R"("stopReason":"completed","usage":{"cacheReadTokens":3,"cacheWriteTokens":4,"inputTokens":1,)"
              R"("outputTokens":2,"thinkingTokens":5}})");
    ASSERT_EQ(reply.parts.size(), 7U);
    // A tool part still running when the turn ends is stored with state error; a finished one
    // keeps done.
    EXPECT_EQ(reply.parts[2].dump(), R"({"name":"get_vessels","state":"error","type":"tool"})");
    EXPECT_EQ(reply.parts[3]["state"], "done");
    ASSERT_TRUE(reply.parts[1].contains("ms"));  // the thinking part was closed
    // The ms key sorts before text and type, so it comes first.
    EXPECT_EQ(reply.parts[1].begin().key(), "ms");

    // The answer: conversationId, title, message (as stored, createdAt included).
    const ordered_json& a = *answer;
    // The answer is an ordered_json, so its keys keep the order conversationId, title, message;
    // the title is the question.
    ASSERT_EQ(a.size(), 3U);
    auto key = a.begin();
    EXPECT_EQ(key.key(), "conversationId");
    EXPECT_EQ((++key).key(), "title");
    EXPECT_EQ((++key).key(), "message");
    EXPECT_EQ(a["conversationId"], "conv-1");
    EXPECT_EQ(a["title"], "Where are the fish?");
    EXPECT_EQ(a["message"]["id"], "a-req-1");
    EXPECT_EQ(a["message"]["createdAt"], messages[1].created_at);
    std::vector<std::string> message_keys;
    for (auto it = a["message"].begin(); it != a["message"].end(); ++it) message_keys.push_back(it.key());
    EXPECT_EQ(message_keys, (std::vector<std::string>{"id", "role", "text", "parts", "meta", "createdAt"}));

    const auto events = app.events();
    // The conversation event comes before anything the turn emits, and no further event follows
    // the stored answer.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].payload,
              R"({"kind":"conversation","request_id":"req-1","conversation_id":"conv-1","title":"Where are the fish?"})");
    EXPECT_EQ(events[1].payload, R"({"kind":"text_delta","request_id":"req-1","text":"Hello"})");
    // The request's entry is removed by the time the call returns.
    EXPECT_EQ(running(), 0U);
}

TEST_F(ChatCommandTest, TheTurnGetsTheWholeQuestionAndTheStoreACutOne) {
    RecordingTurn turn;
    // The question is 7,999 letters a, the multi-byte ắ and b, wrapped in spaces and a newline.
    const std::string question = "  " + std::string(7999, 'a') + "ắb\n";
    ASSERT_TRUE(chat(request(question), turn.run()));
    EXPECT_EQ(turn.question, std::string(7999, 'a') + "ắb");  // trimmed, 8,001 characters
    const std::vector<ChatMessage> messages = stored();
    // The stored copy keeps the first 8,000 characters, counting ắ as one, and ends with …; the
    // turn still gets all 8,001.
    EXPECT_EQ(messages.at(0).text, std::string(7999, 'a') + "ắ…");
    EXPECT_EQ(turn.language, UiLanguage::english);
    EXPECT_FALSE(turn.had_guide);  // no guide sent yet
    // A new conversation has no history.
    EXPECT_TRUE(turn.history.empty());
}

TEST_F(ChatCommandTest, HistoryIsTheLast24CutFirstThenFiltered) {
    std::vector<std::string> roles(30, "user");
    for (std::size_t i = 0; i < roles.size(); ++i) roles[i] = i % 2 ? "assistant" : "user";
    roles[10] = roles[20] = roles[29] = "error";
    store_messages(roles);
    RecordingTurn turn;
    ASSERT_TRUE(chat(request(), turn.run()));
    // Of 30 messages, the last 24 (indices 6 to 29) are taken and the three error ones among them
    // dropped, leaving 21. The first is text 6, and the last is text 28 since message 29 is an
    // error. The new question is not part of the history.
    ASSERT_EQ(turn.history.size(), 21U);
    EXPECT_EQ(turn.history.front(), (HistoryItem{"user", "text 6"}));
    EXPECT_EQ(turn.history.back(), (HistoryItem{"user", "text 28"}));

    std::vector<ChatMessage> few;
    for (const auto& [role, text] : std::vector<std::pair<std::string, std::string>>{
             {"user", "q"}, {"error", "e"}, {"assistant", "x"}, {"User", "y"}, {"assistant", "z"}}) {
        ChatMessage m;
        m.role = role;
        m.text = text;
        few.push_back(m);
    }
    // Only the exact roles user and assistant are kept; error and the capitalised User are
    // dropped, with order unchanged.
    EXPECT_EQ(keep_chat_roles(few),
              (std::vector<HistoryItem>{{"user", "q"}, {"assistant", "x"}, {"assistant", "z"}}));
}

TEST_F(ChatCommandTest, TurnIdsAndTheGuide) {
    RecordingTurn turn;
    ChatRequest r = request("q", "0E9C5F3A-1B2C-4D5E-8F90-ABCDEF012345");
    ASSERT_TRUE(chat(r, turn.run()));
    // With no turn id given, the request id is used in lower case.
    EXPECT_EQ(turn.turn_id, "0e9c5f3a-1b2c-4d5e-8f90-abcdef012345");

    {
        auto slot = state->guide.lock();
        ASSERT_TRUE(slot);
        **slot = std::make_shared<const GuideIndex>();
    }
    r = request("q", "req-2");
    r.turn_id = " page-turn ";
    ASSERT_TRUE(chat(r, turn.run()));
    // A given turn id is trimmed and used instead of the request id.
    EXPECT_EQ(turn.turn_id, "page-turn");
    EXPECT_TRUE(turn.had_guide);

    // A poisoned guide lock is no failure: the turn runs without a guide.
    try {
        auto slot = state->guide.lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    ASSERT_FALSE(state->guide.lock());
    r = request("q", "req-3");
    ASSERT_TRUE(chat(r, turn.run()));
    EXPECT_FALSE(turn.had_guide);
}

TEST_F(ChatCommandTest, ACancelledTurnIsAnOrdinaryAnswer) {
    // A cancelled success is stored as an assistant answer with empty text and null model, stop
    // reason and fish fields, and the call succeeds.
    const RunTurn turn = [](TurnContext&) { return success(true); };
    auto answer = chat(request(), turn);
    ASSERT_TRUE(answer) << answer.error();
    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[1].role, "assistant");
    EXPECT_EQ(messages[1].text, "");
    EXPECT_EQ(messages[1].meta["cancelled"], true);
    EXPECT_EQ(messages[1].meta["model"], nullptr);
    EXPECT_EQ(messages[1].meta["stopReason"], nullptr);
    EXPECT_EQ(messages[1].meta["fishCharged"], nullptr);
    EXPECT_EQ(messages[1].meta["fishBalance"], nullptr);
    EXPECT_EQ((*answer)["message"]["meta"]["cancelled"], true);
}

TEST_F(ChatCommandTest, AFailedTurnStoresTheErrorAndSendsBillingLast) {
    const RunTurn turn = [](TurnContext& t) {
        // The turn's fish event is sent as emitted, and the billing event comes after it, last of
        // all.
        emit_assistant_event(t.app, {t.request_id, assistant_events::Fish{0.5, std::nullopt}});
        t.parts.parts.push_back({{"type", "text"}, {"text", "partial"}});
        t.parts.parts.push_back({{"type", "tool"}, {"state", "running"}});
        return TurnOutcome{0.5, std::nullopt,
                           TurnFailure{"You are out of fish for the AI Assistant. Top up fish to continue.",
                                       BillingInfo{"fish_insufficient", std::nullopt}}};
    };
    auto answer = chat(request(), turn);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "You are out of fish for the AI Assistant. Top up fish to continue.");

    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2U);
    ChatMessage failure = messages[1];
    EXPECT_EQ(failure.id, "a-req-1");
    // A failure is stored under the assistant message id with role error and the failure text. The
    // partial parts are kept, and the running tool becomes error.
    EXPECT_EQ(failure.role, "error");
    EXPECT_EQ(failure.text, "You are out of fish for the AI Assistant. Top up fish to continue.");
    EXPECT_EQ(failure.parts.dump(), R"([{"text":"partial","type":"text"},{"state":"error","type":"tool"}])");
    failure.meta["durationMs"] = 0;
    // Error meta has only the duration and the two fish fields, with no model, usage or cancelled
    // flag.
    EXPECT_EQ(failure.meta.dump(), R"({"durationMs":0,"fishBalance":null,"fishCharged":0.5})");

    const auto events = app.events();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[1].payload, R"({"kind":"fish","request_id":"req-1","fish_charged":0.5,"fish_balance":null})");
    EXPECT_EQ(events[2].payload,
              R"({"kind":"billing","request_id":"req-1","code":"fish_insufficient","feature":null,"fish_balance":null})");
    EXPECT_EQ(running(), 0U);
}

TEST_F(ChatCommandTest, ErrorMetaWithoutFishHasTheDurationAlone) {
    const RunTurn turn = [](TurnContext&) { return TurnOutcome{std::nullopt, std::nullopt, TurnFailure{"broke", {}}}; };
    ASSERT_FALSE(chat(request(), turn));
    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2U);
    // Without fish values the two fish keys are left out, so only durationMs remains.
    EXPECT_EQ(messages[1].meta.size(), 1U);
    EXPECT_TRUE(messages[1].meta.contains("durationMs"));
    EXPECT_EQ(app.events().size(), 1U);  // no billing event without billing info
}

TEST_F(ChatCommandTest, FishRounding) {
    // Rounding is to two decimals with halves going away from zero, for both signs.
    EXPECT_EQ(round_fish(0.125), 0.13);
    EXPECT_EQ(round_fish(-0.125), -0.13);
    EXPECT_EQ(round_fish(2.0), 2.0);
    // A charge that is infinite and a balance that is NaN are both written as null; the second
    // argument is the duration in ms.
    const TurnOutcome inf{std::numeric_limits<double>::infinity(), std::nan(""), TurnFailure{"x", {}}};
    EXPECT_EQ(error_meta(inf, 7).dump(), R"({"durationMs":7,"fishBalance":null,"fishCharged":null})");
}

// Refusals before anything is stored: no message, no event, no entry.
TEST_F(ChatCommandTest, RefusedQuestionsLeaveNothing) {
    struct Case {
        ChatRequest request;
        std::string error;
    };
    std::vector<Case> cases;
    // Spaces, tabs, newlines and the ideographic space all count as blank.
    cases.push_back({request(" \n\t\u3000 "), "The question is empty"});
    ChatRequest empty_vi = request("");
    // Without a language the refusal is in Vietnamese.
    empty_vi.language = std::nullopt;
    cases.push_back({empty_vi, "Câu hỏi đang trống"});
    ChatRequest bad_request_id = request("  ");
    bad_request_id.request_id = "bad id";
    cases.push_back({bad_request_id, "The question is empty"});  // the question is looked at first
    // An id with a space, a dot, nothing at all or a non-ASCII letter is refused, and so is an
    // 81-character conversation id.
    for (const char* bad : {"has blank", "dot.ted", "", "ü"}) {
        cases.push_back({request("q", bad), "invalid id"});
    }
    ChatRequest long_conversation = request("q", "req-1", std::string(81, 'c'));
    cases.push_back({long_conversation, "invalid id"});
    ChatRequest bad_user = request();
    bad_user.user_message_id = "u 1";
    cases.push_back({bad_user, "invalid id"});
    ChatRequest bad_assistant = request();
    bad_assistant.assistant_message_id = "a/1";
    // The Thai language does not change the text of the id refusal.
    bad_assistant.language = "th";
    cases.push_back({bad_assistant, "invalid id"});

    for (const Case& c : cases) {
        bool ran = false;
        // The turn must not run for any refused request.
        auto answer = chat(c.request, [&](TurnContext&) {
            ran = true;
            return success();
        });
        ASSERT_FALSE(answer) << c.error;
        EXPECT_EQ(answer.error(), c.error);
        EXPECT_FALSE(ran);
    }
    EXPECT_FALSE(conversation_exists());
    EXPECT_TRUE(app.events().empty());
    EXPECT_EQ(running(), 0U);
}

TEST_F(ChatCommandTest, IdsAreCheckedBeforeTheSession) {
    {
        // Removing both the session and the keychain's refresh token leaves no way to sign in.
        std::lock_guard lock(auth->session_mutex);
        auth->session.reset();
    }
    keychain->value.reset();
    // The bad id is refused before the missing session is noticed, and neither call reaches the
    // backend.
    EXPECT_EQ(chat(request("q", "bad id"), RecordingTurn().run()).error(), "invalid id");
    EXPECT_EQ(chat(request("q"), RecordingTurn().run()).error(), kSignInEn);
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_FALSE(conversation_exists());
}

TEST_F(ChatCommandTest, SessionRefreshedRefusedOrUnreachable) {
    struct Case {
        const char* name;
        std::optional<FakeAnswer> refresh;  // none: the backend is unreachable
        std::string error;                  // empty: answered
    };
    const Case cases[] = {
        {"refreshed", token_answer("access-2", "refresh-2", kStartSeconds + 3600), ""},
        {"refused", FakeAnswer::json(401, R"({"errorCode":"invalid_token"})"), kSignInEn},
        {"server error", FakeAnswer::json(502, "{}"), kUnreachableEn},
        {"unreachable", std::nullopt, kUnreachableEn},
    };
    for (const Case& c : cases) {
        keychain->value = "refresh-1";
        // A session with no time left, so each question has to refresh first.
        sign_in(0);
        if (c.refresh) {
            backend.answer("POST", kRefresh, *c.refresh);
        } else {
            ::setenv("SONDREL_BACKEND_URL", ("http://127.0.0.1:" + std::to_string(free_port(SOCK_STREAM))).c_str(), 1);
        }
        // Each case uses its own conversation id, taken from the answer's status or none, so a
        // stored case cannot hide another.
        const std::string conversation = std::string("conv-") + (c.refresh ? std::to_string(c.refresh->status) : "none");
        // The backend URL is restored right after the call, so later cases and tests use the fake
        // backend again.
        auto answer = chat(request("q", "req-1", conversation), RecordingTurn().run());
        ::setenv("SONDREL_BACKEND_URL", backend.base_url().c_str(), 1);
        if (c.error.empty()) {
            EXPECT_TRUE(answer) << c.name << ": " << answer.error();
            // A refreshed session lets the question run and both messages be stored, while every
            // refusal leaves no conversation.
            EXPECT_EQ(stored(conversation).size(), 2U) << c.name;
        } else {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error(), c.error) << c.name;
            EXPECT_FALSE(conversation_exists(conversation)) << c.name;
        }
        EXPECT_EQ(running(), 0U) << c.name;
    }
    EXPECT_EQ(app.events().size(), 1U);  // the conversation event of the one that ran
}

TEST_F(ChatCommandTest, StoreFailures) {
    // Creating the conversation fails: nothing stored, no event.
    run_sql("CREATE TRIGGER no_conversations BEFORE INSERT ON chat_conversations "
            "BEGIN SELECT RAISE(ABORT, 'conversations refused'); END;");
    // The trigger refuses every new conversation, and the SQLite message reaches the caller's
    // error.
    auto answer = chat(request(), RecordingTurn().run());
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("conversations refused"), std::string::npos) << answer.error();
    EXPECT_FALSE(conversation_exists());
    run_sql("DROP TRIGGER no_conversations");

    // Storing the question fails, as the first of a new conversation or in
    // a stored one: nothing of it is left (no empty conversation), and no
    // event is sent.
    ASSERT_TRUE(create_conversation(state->chats, "conv-kept", "Old question"));
    const auto kept_before = load_chat_messages(state->chats, "conv-kept");
    ASSERT_TRUE(kept_before && *kept_before);
    // The trigger is made on the store's own connection and refuses only user messages, with the
    // message refused.
    on_store(refusing_trigger("BEFORE INSERT ON chat_messages WHEN NEW.role = 'user'"));
    for (const char* conversation : {"conv-1", "conv-kept"}) {
        answer = chat(request("Where are the fish?", "req-1", conversation), RecordingTurn().run());
        ASSERT_FALSE(answer) << conversation;
        EXPECT_EQ(answer.error(), "refused") << conversation;
    }
    EXPECT_FALSE(conversation_exists()) << "the new conversation went with its question";
    const auto kept_after = load_chat_messages(state->chats, "conv-kept");
    ASSERT_TRUE(kept_after && *kept_after);
    EXPECT_TRUE((*kept_after)->messages.empty());
    // The kept conversation is unchanged, with still no messages and the same updated_at, so the
    // failed insert left no trace.
    EXPECT_EQ((*kept_after)->conversation.updated_at, (*kept_before)->conversation.updated_at);
    EXPECT_TRUE(app.events().empty());
    on_store("DROP TRIGGER refuse");

    // Storing the answer fails: the question stays, no error message stored.
    run_sql("CREATE TRIGGER no_answers BEFORE INSERT ON chat_messages WHEN NEW.role <> 'user' "
            "BEGIN SELECT RAISE(ABORT, 'answers refused'); END;");
    answer = chat(request(), RecordingTurn().run());
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("answers refused"), std::string::npos) << answer.error();
    ASSERT_EQ(stored().size(), 1U);
    EXPECT_EQ(stored()[0].role, "user");
    // The question was stored and the conversation event sent before the answer failed to store.
    EXPECT_EQ(app.events().size(), 1U);

    // A failed turn whose error cannot be stored still answers its error.
    answer = chat(request("again", "req-2"), [](TurnContext&) {
        return TurnOutcome{std::nullopt, std::nullopt, TurnFailure{"turn broke", {}}};
    });
    // The turn's own error is returned rather than the store's, and the second question is kept
    // beside the first.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "turn broke");
    EXPECT_EQ(stored().size(), 2U);  // the two questions

    // Reading the conversation fails.
    run_sql("DROP TRIGGER no_answers; ALTER TABLE chat_messages RENAME TO chat_messages_gone;");
    // With the messages table renamed the conversation cannot be read, and the error names the
    // table; the request entry is still removed.
    answer = chat(request(), RecordingTurn().run());
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("chat_messages"), std::string::npos) << answer.error();
    EXPECT_EQ(running(), 0U);
}

// The chats panel deletes the conversation while the turn runs, just
// before the turn ends: neither the answer, whole or stopped, nor the
// failure is stored, nothing else comes back under the id, and the call
// does not answer as if the answer were kept.
TEST_F(ChatCommandTest, NothingIsStoredForAConversationDeletedDuringTheTurn) {
    struct Case {
        const char* what;
        bool follow_up;
        TurnOutcome outcome;
        const char* error;
    };
    const Case cases[] = {
        {"answered, first question", false, success(), "conversation deleted"},
        {"stopped, follow-up", true, success(true), "conversation deleted"},
        {"failed, follow-up", true, TurnOutcome{0.5, std::nullopt, TurnFailure{"turn broke", {}}}, "turn broke"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(++index);
        const std::string conversation = "conv-" + tag;
        if (c.follow_up) {
            ASSERT_TRUE(create_conversation(state->chats, conversation, "Old question"));
        }
        auto answer = chat(request("q", "req-" + tag, conversation), [&](TurnContext& t) {
            t.parts.parts.push_back({{"type", "text"}, {"text", "half"}});
            // The delete runs from inside the turn, after a part was added and before the outcome
            // is returned.
            EXPECT_EQ(chat_delete(state->chats, conversation).value().dump(), "true") << c.what;
            return c.outcome;
        });
        ASSERT_FALSE(answer) << c.what;
        // A deleted conversation turns an answer, whole or stopped, into the error conversation
        // deleted, while a failed turn keeps its own error.
        EXPECT_EQ(answer.error(), c.error) << c.what;
        // A count of zero under the id means neither the answer nor the conversation came back.
        EXPECT_EQ(rows_under(state->chats, conversation), 0) << c.what;
    }
    EXPECT_EQ(running(), 0U);
}

// Poisoned by a holder that left by an exception: the question is refused
// before anything is stored or sent.
TEST_F(ChatCommandTest, PoisonedRunningRequests) {
    // Throwing while holding the guard poisons running_requests for every later caller.
    try {
        auto map = state->running_requests.lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    auto answer = chat(request(), RecordingTurn().run());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "assistant lock poisoned");
    EXPECT_FALSE(conversation_exists());
    EXPECT_TRUE(app.events().empty());
    // Cancel reports the same poisoning instead of passing over it.
    EXPECT_EQ(assistant_cancel(state->running_requests, "req-1").error(), "assistant lock poisoned");
}

// A delivery that fails changes nothing in what is stored or answered.
TEST_F(ChatCommandTest, FailingEventDeliveryChangesNothing) {
    // The fake app throws on every emit, yet the chat still answers and stores both messages.
    app.emit_throws = true;
    auto answer = chat(request(), [](TurnContext& t) {
        emit_assistant_event(t.app, {t.request_id, assistant_events::TextDelta{"x"}});
        t.parts.parts.push_back({{"type", "text"}, {"text", "x"}});
        return success();
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["message"]["text"], "x");
    EXPECT_EQ(stored().size(), 2U);
}

TEST_F(ChatCommandTest, CancelReachesARunningTurn) {
    std::promise<void> started;
    auto answer = std::async(std::launch::async, [&] {
        return chat(request(), [&](TurnContext& t) {
            started.set_value();
            // The turn waits for its cancel flag, so it ends only after assistant_cancel has
            // reached it.
            EXPECT_TRUE(wait_until([&] { return t.cancel.cancelled(); })) << "the turn waited for its cancel flag";
            t.parts.parts.push_back({{"type", "text"}, {"text", "half"}});
            return success(t.cancel.cancelled());
        });
    });
    ASSERT_TRUE(ready_within(started.get_future())) << "waited for the turn to start";
    EXPECT_TRUE(assistant_cancel(state->running_requests, "req-1"));
    EXPECT_TRUE(assistant_cancel(state->running_requests, "req-1"));  // twice: still fine
    ASSERT_TRUE(ready_within(answer)) << "waited for the cancelled turn's answer";
    auto result = answer.get();
    ASSERT_TRUE(result) << result.error();
    // The parts added before the cancel are kept, and the answer is stored as cancelled.
    EXPECT_EQ((*result)["message"]["text"], "half");
    EXPECT_EQ((*result)["message"]["meta"]["cancelled"], true);
    EXPECT_EQ(running(), 0U);
    EXPECT_TRUE(assistant_cancel(state->running_requests, "req-1"));  // not running: no error
    EXPECT_TRUE(assistant_cancel(state->running_requests, "no such"));
}

// The flag is registered before the session check: a cancel sent while a
// slow refresh runs reaches the turn, which stops at once; the refresh
// already under way runs to its end.
TEST_F(ChatCommandTest, CancelDuringADelayedRefresh) {
    sign_in(0);
    FakeAnswer slow = token_answer("access-2", "refresh-2", kStartSeconds + 3600);
    // The refresh answer is held back 500 ms, long enough to send the cancel while the refresh is
    // in flight.
    slow.delay_before_headers = 500ms;
    backend.answer("POST", kRefresh, slow);
    auto answer = std::async(std::launch::async, [&] {
        return chat(request(), [](TurnContext& t) { return success(t.cancel.cancelled()); });
    });
    // (A cancel before the refresh began would start none.)
    ASSERT_TRUE(wait_until([&] { return backend.requests_to(kRefresh).size() == 1; }))
        << "waited for the refresh to begin";
    // The entry already exists while the refresh runs, so the cancel finds it.
    ASSERT_TRUE(assistant_cancel(state->running_requests, "req-1"));
    ASSERT_TRUE(ready_within(answer)) << "waited for the answer after the refresh";
    auto result = answer.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["message"]["meta"]["cancelled"], true);
    // The refresh is neither repeated nor started again after the cancel.
    EXPECT_EQ(backend.requests_to(kRefresh).size(), 1U);
    EXPECT_EQ(running(), 0U);
}

// A cancel that comes while the question waits for the session, which
// another caller's refresh holds (here the test holds it), ends the wait
// at once: the question is stored and answered as stopped while the
// session is still held, and no refresh is started for it.
TEST_F(ChatCommandTest, CancelWhileWaitingForAnotherCallersRefresh) {
    sign_in(0);
    backend.answer("POST", kRefresh, token_answer("access-2", "refresh-2", kStartSeconds + 3600));
    // Holding session_mutex makes the question's session step wait, as if another caller were
    // refreshing.
    std::unique_lock holder(auth->session_mutex);
    auto answer = std::async(std::launch::async, [&] {
        return chat(request(), [](TurnContext& t) { return success(t.cancel.cancelled()); });
    });
    // No ASSERT while the session is held: the question's thread waits for it.
    EXPECT_TRUE(wait_until([&] { return running() == 1; })) << "waited for the question to be registered";
    EXPECT_TRUE(assistant_cancel(state->running_requests, "req-1"));
    // The answer must be ready while the lock is still held. The unlock comes before any ASSERT
    // because the future from std::async waits in its destructor for its thread, and that thread
    // would be waiting for the lock.
    const bool ended = ready_within(answer);
    holder.unlock();
    ASSERT_TRUE(ended) << "the question waited for the session after its cancel";
    auto result = answer.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["message"]["meta"]["cancelled"], true);
    const std::vector<ChatMessage> messages = stored();
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].role, "user");
    EXPECT_EQ(messages[1].meta["cancelled"], true);
    // No refresh was requested for the stopped question.
    EXPECT_TRUE(backend.requests_to(kRefresh).empty());
    EXPECT_EQ(running(), 0U);
}

// Two questions under one request id: the first to end leaves the second's
// entry, which can still be cancelled.
TEST_F(ChatCommandTest, SameRequestIdTwice) {
    // The first turn hands out its cancel flag through this promise, so the flag can be checked
    // after the turn ends.
    std::promise<CancelFlag> first_flag;
    std::promise<void> release_first;
    std::shared_future<void> released = release_first.get_future().share();
    auto first = std::async(std::launch::async, [&] {
        return chat(request("one", "same", "conv-1"), [&](TurnContext& t) {
            first_flag.set_value(t.cancel);
            EXPECT_TRUE(ready_within(released)) << "the first turn waited to be let go";
            return success(t.cancel.cancelled());
        });
    });
    auto first_started = first_flag.get_future();
    ASSERT_TRUE(ready_within(first_started)) << "waited for the first turn to start";
    const CancelFlag flag_one = first_started.get();

    std::promise<void> second_started;
    // The second request reuses the request id but has its own conversation and message ids.
    ChatRequest second_request = request("two", "same", "conv-2");
    second_request.user_message_id = "u-two";
    second_request.assistant_message_id = "a-two";
    auto second = std::async(std::launch::async, [&] {
        return chat(second_request, [&](TurnContext& t) {
            second_started.set_value();
            EXPECT_TRUE(wait_until([&] { return t.cancel.cancelled(); }))
                << "the second turn waited for the cancel sent under the request id both turns share";
            return success(t.cancel.cancelled());
        });
    });
    ASSERT_TRUE(ready_within(second_started.get_future())) << "waited for the second turn to start";

    // Lets the first turn end while the second still runs.
    release_first.set_value();
    ASSERT_TRUE(ready_within(first)) << "waited for the first answer";
    auto first_result = first.get();
    ASSERT_TRUE(first_result) << first_result.error();
    EXPECT_EQ((*first_result)["message"]["meta"]["cancelled"], false);
    // The first flag was never set, and only the entry that ended was removed, leaving the
    // second's.
    EXPECT_FALSE(flag_one.cancelled());
    EXPECT_EQ(running(), 1U);  // the second's entry stayed

    // The cancel under the shared id reaches the second turn, whose entry is the one left.
    ASSERT_TRUE(assistant_cancel(state->running_requests, "same"));
    ASSERT_TRUE(ready_within(second)) << "waited for the second answer after cancelling it";
    auto second_result = second.get();
    ASSERT_TRUE(second_result) << second_result.error();
    EXPECT_EQ((*second_result)["message"]["meta"]["cancelled"], true);
    EXPECT_EQ(running(), 0U);
}

// Turns come and go under a few ids while other threads cancel them.
TEST_F(ChatCommandTest, CancellingWhileTurnsComeAndGo) {
    // There are 24 questions spread over four request ids, id-0 to id-3, each with its own
    // conversation and message ids.
    constexpr int kQuestions = 24;
    std::atomic<bool> done{false};
    std::vector<std::thread> cancellers;
    for (int c = 0; c < 3; ++c) {
        // Three threads cancel id-0, id-1 and id-2 over and over until every answer is in; id-3 is
        // never cancelled.
        cancellers.emplace_back([&, c] {
            while (!done.load()) {
                (void)assistant_cancel(state->running_requests, "id-" + std::to_string(c));
                std::this_thread::yield();
            }
        });
    }
    std::vector<std::future<Result<ordered_json>>> answers;
    for (int q = 0; q < kQuestions; ++q) {
        answers.push_back(std::async(std::launch::async, [&, q] {
            ChatRequest r = request("q", "id-" + std::to_string(q % 4), "conv-" + std::to_string(q));
            r.user_message_id = "u-" + std::to_string(q);
            r.assistant_message_id = "a-" + std::to_string(q);
            return chat(r, [](TurnContext& t) {
                // A turn ends on its cancel or after 20 ms, whichever comes first.
                const auto until = std::chrono::steady_clock::now() + 20ms;
                while (!t.cancel.cancelled() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                return success(t.cancel.cancelled());
            });
        }));
    }
    for (auto& answer : answers) {
        if (!ready_within(answer)) {
            ADD_FAILURE() << "waited for an answer while cancels came and went";
            continue;
        }
        auto result = answer.get();
        // Every question must answer, cancelled or not.
        EXPECT_TRUE(result) << result.error();
    }
    done = true;
    for (std::thread& canceller : cancellers) canceller.join();
    // Once all turns have ended, no entry is left behind even with cancels racing them.
    EXPECT_EQ(running(), 0U);
}

}  // namespace
}  // namespace sondrel::testing
