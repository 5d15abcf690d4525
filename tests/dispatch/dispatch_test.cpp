// The dispatcher on real invocations below the bridge: exact names, the
// argument readers and their refusal texts, managed state not registered
// yet, and answers written with their keys in the commands' order.
#include "lib/invoke_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/assistant_state.hpp"
#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "lib/data_stores.hpp"
#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Opens real stores in a temporary folder. manage_stores registers only the assistant state built
// over them, which the spot, chat and guide commands need.
class DispatchTest : public ::testing::Test {
protected:
    void manage_stores() {
        // The current time is passed as the moment old track samples are purged from. A failing
        // ASSERT returns only from this helper.
        auto stores = open_data_stores(folder_.path().string(), system_clock_now());
        ASSERT_TRUE(stores) << stores.error();
        app_.manage(std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats));
    }

    std::string call(const std::string& command, const std::string& args_text = "{}") {
        return page_.call(command, args_text);
    }

    testing::TempDir folder_;
    testing::FakeApp app_;
    testing::PageCaller page_{app_};
};

TEST_F(DispatchTest, NamesMatchExactly) {
    manage_stores();
    // The empty name is also plain "not found", not a separate error.
    for (const char* name : {"Spots_list", "spots_list ", "spots", " spots_list", "spots_listx", ""}) {
        EXPECT_EQ(call(name), "not found") << '"' << name << '"';
    }
    // A fresh store has no spots.
    EXPECT_EQ(call("spots_list"), "[]");
}

// The page's whole vocabulary: a command left out of its group's table, or
// one added that the page does not know, shows here.
TEST(CommandTable, HoldsExactlyThePagesCommands) {
    std::vector<std::string_view> expected = {
        "ais_status", "ingest_nmea", "list_vessels", "load_tracks", "set_own_mmsi", "seed_demo",
        "clear_history", "listen_udp", "stop_udp", "ais_links_status", "ais_links_get_config",
        "ais_links_set_config", "ais_links_scan", "ais_links_restart", "ais_live", "desktop_login",
        "desktop_api", "app_release", "update_check", "update_install", "app_quit", "assistant_status",
        "assistant_chat", "assistant_cancel", "sondrel_session", "sondrel_login", "sondrel_logout",
        "sondrel_change_password", "sondrel_public_catalog", "sondrel_register", "sondrel_register_resend",
        "sondrel_register_verify", "sondrel_api", "open_external", "open_fishing_zone_source",
        "open_pay_window", "close_pay_window", "sondrel_zones_list", "sondrel_zone_create",
        "sondrel_zone_archive", "assistant_set_guide", "own_vessel_position", "spots_list", "spots_create",
        "spots_update", "spots_delete", "chat_list", "chat_get", "chat_rename", "chat_delete",
        "chat_truncate",
    };
    // The count guards the expected list itself. Sorting both lists lets command_names() return
    // any order; a duplicate registration still makes them differ.
    ASSERT_EQ(expected.size(), 51U);
    std::vector<std::string_view> registered = command_names();
    std::sort(expected.begin(), expected.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, expected);
}

TEST_F(DispatchTest, StateNotManagedYetIsRefused) {
    // No state is managed here, so the command stops at its state field.
    EXPECT_EQ(call("spots_list"),
              R"("state not managed for field `state` on command `spots_list`. You must call `.manage()` before using this command")");
}

TEST_F(DispatchTest, ArgumentsAreReadAndRefusedAsTheirTypesSay) {
    manage_stores();
    struct Case {
        const char* command;
        const char* args;
        const char* answer;
    };
    // Unknown keys such as `other` are ignored. The largest i64 is accepted, but it names no spot,
    // so the answer is false. A float is refused even when whole, and so is a duplicate key inside
    // an object. spots_update checks id first even though input is present. chat_truncate's
    // refusal comes from the command itself.
    const Case cases[] = {
        // An array payload has no keys: a command of managed state only runs.
        {"spots_list", "[1,2]", "[]"},
        {"chat_get", "[1,2]", R"("invalid args `id` for command `chat_get`: command chat_get missing required key id")"},
        {"chat_get", R"({"id":null})",
         R"("invalid args `id` for command `chat_get`: invalid type: null, expected a string")"},
        {"chat_get", R"({"id":"nowhere","other":1})", "null"},
        {"chat_list", R"({"query":null})", "[]"},
        {"spots_delete", R"({"id":3.0})",
         R"("invalid args `id` for command `spots_delete`: invalid type: floating point `3.0`, expected i64")"},
        {"spots_delete", R"({"id":9223372036854775807})", "false"},
        {"spots_delete", R"({"id":"3"})",
         R"("invalid args `id` for command `spots_delete`: invalid type: string \"3\", expected i64")"},
        {"spots_create", R"({"input":{"name":"A","name":"B","lat":1,"lon":2}})",
         R"("invalid args `input` for command `spots_create`: duplicate field `name`")"},
        {"spots_update", R"({"input":{}})",
         R"("invalid args `id` for command `spots_update`: command spots_update missing required key id")"},
        {"chat_truncate", R"({"conversationId":"c","messageId":"m"})", R"("message not found")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << ' ' << c.args;
    }
}

TEST_F(DispatchTest, AnswersKeepTheirKeyOrder) {
    manage_stores();
    // The first spot in a fresh store gets id 1. Note and species were left out and come back as
    // null and an empty list.
    const std::string created =
        call("spots_create", R"({"input":{"name":"Bãi đá","lat":12.5,"lon":109.25,"rating":4}})");
    // The starts-with check pins the key order up to species; rating followed by source is checked
    // separately.
    ASSERT_EQ(created.rfind(R"({"id":1,"name":"Bãi đá","lat":12.5,"lon":109.25,"note":null,"species":[],)", 0), 0)
        << created;
    EXPECT_NE(created.find(R"("rating":4,"source":)"), std::string::npos) << created;
}

TEST_F(DispatchTest, TheGuideReachesTheAssistantsSlot) {
    EXPECT_EQ(call("assistant_set_guide", R"({"articles":[]})"),
              R"("state not managed for field `state` on command `assistant_set_guide`. You must call `.manage()` before using this command")");
    manage_stores();
    auto state = app_.state<AssistantState>();
    // Locks the assistant's guide slot and snapshots what it holds; a failed lock fails the test.
    const auto guide_now = [&] {
        auto guard = state->guide.lock();
        EXPECT_TRUE(guard);
        return snapshot_guide(std::move(guard).value());
    };

    // Articles are read as objects with named fields or as arrays in the order id, group, title,
    // summary, body, plus an optional search text. The answer is the number stored.
    EXPECT_EQ(call("assistant_set_guide",
                   R"({"language":"vi","articles":[{"id":"links","group":"Kết nối","title":"Cổng","summary":"s","body":"b"},)"
                   R"(["zones","Vùng","Vẽ vùng","s","b","vung"]]})"),
              "2");
    const GuideSnapshot stored = guide_now();
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->articles.size(), 2u);
    // The sixth array element became the search text.
    EXPECT_EQ(stored->articles[1].search, "vung");
    EXPECT_EQ(stored->language, UiLanguage::vietnamese);

    // Refusals leave the stored guide as it was.
    struct Case {
        const char* args;
        const char* answer;
    };
    // Each of these is refused with the reader's text: missing or null articles, a language of the
    // wrong type, and an object article without a body.
    const Case cases[] = {
        {R"({"language":"en"})",
         R"("invalid args `articles` for command `assistant_set_guide`: command assistant_set_guide missing required key articles")"},
        {R"({"articles":null})",
         R"("invalid args `articles` for command `assistant_set_guide`: invalid type: null, expected a sequence")"},
        {R"({"language":7,"articles":[]})",
         R"("invalid args `language` for command `assistant_set_guide`: invalid type: integer `7`, expected a string")"},
        {R"({"articles":[{"id":"a","group":"g","title":"t","summary":"s"}]})",
         R"("invalid args `articles` for command `assistant_set_guide`: missing field `body`")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("assistant_set_guide", c.args), c.answer) << c.args;
    }
    std::string thousand_and_one = R"({"articles":[)";
    // 1001 array articles joined by commas, refused as too many.
    for (int i = 0; i < 1001; ++i) thousand_and_one += std::string(i ? "," : "") + R"(["a","g","t","s","b"])";
    thousand_and_one += "]}";
    EXPECT_EQ(call("assistant_set_guide", thousand_and_one), R"("too many guide articles")");
    // The snapshot still equals the one taken before the refusals, so none of them replaced the
    // guide.
    EXPECT_EQ(guide_now(), stored);

    // An empty guide replaces it.
    EXPECT_EQ(call("assistant_set_guide", R"({"language":null,"articles":[]})"), "0");
    // An empty guide is stored as a snapshot with no articles, not as none; a null language is
    // accepted.
    ASSERT_NE(guide_now(), nullptr);
    EXPECT_TRUE(guide_now()->articles.empty());
}

// assistant_cancel answers null whether or not the request runs, and sets
// the flag of the one that does.
TEST_F(DispatchTest, AssistantCancel) {
    EXPECT_EQ(call("assistant_cancel", R"({"requestId":"r1"})"),
              R"("state not managed for field `state` on command `assistant_cancel`. You must call `.manage()` before using this command")");
    manage_stores();
    auto state = app_.state<AssistantState>();
    // Registers a fresh flag under r1 in the locked running-requests map. The lock is released at
    // the block's end, before any command runs.
    const CancelFlag flag = new_cancel_flag();
    {
        auto map = state->running_requests.lock();
        ASSERT_TRUE(map);
        register_request(**map, "r1", flag);
    }
    // An id with no entry leaves r1's flag untouched and still answers null.
    EXPECT_EQ(call("assistant_cancel", R"({"requestId":"r2"})"), "null");
    EXPECT_FALSE(flag.cancelled());
    EXPECT_EQ(call("assistant_cancel", R"({"requestId":"r1"})"), "null");
    EXPECT_TRUE(flag.cancelled());
    // The id's form is not checked; any string that matches nothing answers null.
    EXPECT_EQ(call("assistant_cancel", R"({"requestId":"not even an id!"})"), "null");
    EXPECT_EQ(call("assistant_cancel", "{}"),
              R"("invalid args `requestId` for command `assistant_cancel`: command assistant_cancel missing required key requestId")");
    EXPECT_EQ(call("assistant_cancel", R"({"requestId":7})"),
              R"("invalid args `requestId` for command `assistant_cancel`: invalid type: integer `7`, expected a string")");
}

}  // namespace
}  // namespace sondrel
