// The messages between the page and the back end: calls posted by the page,
// the ordered outbox, responders, channels and the delivery script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "webview/delivered_messages.hpp"
#include "webview/bridge_script.hpp"
#include "webview/event_listeners.hpp"
#include "webview/invocation.hpp"
#include "webview/page_call.hpp"
#include "webview/page_outbox.hpp"
#include "webview/program_restart.hpp"

namespace sondrel::webview {
namespace {

using nlohmann::json;

// The test expects a call to need a non-negative integer "id" and a string "cmd"; "args" is
// optional, becomes an empty object when absent, and is kept as-is when it is another kind of JSON
// such as an array.
TEST(PageCallTest, ReadsWellFormedCallsAndDropsTheRest) {
    auto call = parse_page_call(R"({"id":7,"cmd":"ais_live","args":{"maxAgeMinutes":30}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 7U);
    EXPECT_EQ(call->command, "ais_live");
    EXPECT_EQ(call->payload, (json{{"maxAgeMinutes", 30}}));

    auto without_args = parse_page_call(R"({"id":1,"cmd":"spots_list"})");
    ASSERT_TRUE(without_args);
    EXPECT_EQ(without_args->payload, json::object());

    auto array_args = parse_page_call(R"({"id":1,"cmd":"spots_list","args":[1,2]})");
    ASSERT_TRUE(array_args);
    EXPECT_TRUE(array_args->payload.is_array());

    // Each of these fails for one reason: empty text, a top-level array, unparsable text, no id, a
    // negative id, a fractional id, a string id, a number as cmd, and no cmd.
    for (const char* bad : {"", "[]", "not json", R"({"cmd":"x"})", R"({"id":-1,"cmd":"x"})",
                            R"({"id":1.5,"cmd":"x"})", R"({"id":"1","cmd":"x"})",
                            R"({"id":1,"cmd":5})", R"({"id":1})"}) {
        EXPECT_FALSE(parse_page_call(bad)) << bad;
    }
}

// The arguments' own text goes with the call, duplicate keys included, so
// that a strict reader can refuse them.
TEST(PageCallTest, KeepsTheArgumentsAsWritten) {
    // Each case pairs a whole message with the exact slice of it expected as args_text; with no
    // args the text is empty even though the payload is then an empty object.
    const struct {
        const char* message;
        const char* args_text;
    } cases[] = {
        {R"({"id":1,"cmd":"x","args":{"a":1,"a":2}})", R"({"a":1,"a":2})"},
        {R"({"args" : [1, {"b":"}]\""}] ,"id":1,"cmd":"x"})", R"([1, {"b":"}]\""}])"},
        {R"({"id":1,"cmd":"x","args":"text"})", R"("text")"},
        {R"({"id":1,"cmd":"x","args":12.5 })", "12.5"},
        {R"({"id":1,"cmd":"x"})", ""},
    };
    // The second case puts args first, with spaces around the colon, and a string holding "}]\""
    // inside the array, so the slice must end at the bracket that closes the value and not at
    // brackets inside strings.
    for (const auto& c : cases) {
        auto call = parse_page_call(c.message);
        ASSERT_TRUE(call) << c.message;
        EXPECT_EQ(call->args_text, c.args_text) << c.message;
    }
}

// The callback counts wake-ups: the test expects one for the first post into an empty queue, none
// for a second post while that batch waits, and a new one once the batch has been taken.
TEST(PageOutboxTest, KeepsOrderWakesOnceAndDropsMessagesOfAnOldPage) {
    int wakes = 0;
    PageOutbox outbox([&] { ++wakes; });
    const auto page = outbox.current_page();
    EXPECT_TRUE(outbox.post(page, 1));
    EXPECT_TRUE(outbox.post(page, 2));
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(delivered_messages(outbox), (std::vector<json>{1, 2}));
    EXPECT_TRUE(outbox.post(page, 3));
    EXPECT_EQ(wakes, 2);

    // begin_page returns a fresh page token; messages still queued for the old token are dropped
    // and later posts with it return false.
    const auto next = outbox.begin_page();
    EXPECT_NE(next, page);
    EXPECT_TRUE(delivered_messages(outbox).empty()) << "queued messages of the old page are dropped";
    EXPECT_FALSE(outbox.post(page, 4));
    EXPECT_TRUE(outbox.post(next, 5));
    // After close, every post returns false and nothing is left to deliver.
    outbox.close();
    EXPECT_FALSE(outbox.post(next, 6));
    EXPECT_TRUE(delivered_messages(outbox).empty());
}

// Four threads each post 500 numbered messages; threads may interleave freely, but each thread's
// own numbers must appear in order with no gap.
TEST(PageOutboxTest, MessagesFromManyThreadsKeepEachThreadsOrder) {
    PageOutbox outbox([] {});
    const auto page = outbox.current_page();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) outbox.post(page, json{{"t", t}, {"i", i}});
        });
    }
    for (auto& thread : threads) thread.join();
    // Starting each thread's last index at -1 makes the first message expected from it 0; at the
    // end each must have reached 499.
    std::vector<int> last(4, -1);
    for (const auto& message : delivered_messages(outbox)) {
        const int t = message["t"];
        const int i = message["i"];
        EXPECT_EQ(i, last[static_cast<std::size_t>(t)] + 1);
        last[static_cast<std::size_t>(t)] = i;
    }
    EXPECT_EQ(last, (std::vector<int>{499, 499, 499, 499}));
}

// A copy of a Responder shares the original's answer: the copy's resolve is the one that goes out,
// the original's later reject is ignored, and the original reports itself answered.
TEST(ResponderTest, TheFirstAnswerWinsAndADroppedCallIsRejected) {
    auto outbox = std::make_shared<PageOutbox>([] {});
    const PageConnection page{outbox, outbox->current_page()};
    {
        Responder responder(page, 11, "spots_list");
        Responder copy = responder;
        copy.resolve(json::array());
        responder.reject("too late");
        EXPECT_TRUE(responder.answered());
    }
    { Responder forgotten(page, 12, "update_check"); }
    const auto messages = delivered_messages(*outbox);
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0], (json{{"kind", "answer"}, {"id", 11}, {"ok", true}, {"value", json::array()}}));
    EXPECT_EQ(messages[1]["id"], 12);
    EXPECT_EQ(messages[1]["ok"], false);
    EXPECT_EQ(messages[1]["value"], "command update_check ended without an answer");
}

// Channel::from_json takes an object whose kChannelKey holds a non-negative integer and ties the
// channel to the given page; a send is wrapped as a "channel" message carrying that id.
TEST(ChannelTest, ReadsTheChannelReferenceAndSendsToItsPage) {
    auto outbox = std::make_shared<PageOutbox>([] {});
    const PageConnection page{outbox, outbox->current_page()};
    auto channel = Channel::from_json(json{{kChannelKey, 42}}, page);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->send(json{{"event", "finished"}}));
    EXPECT_EQ(delivered_messages(*outbox), (std::vector<json>{json{
                                  {"kind", "channel"}, {"id", 42}, {"message", {{"event", "finished"}}}}}));
    // Starting a new page makes the channel's page token stale, so its sends return false from
    // then on.
    outbox->begin_page();
    EXPECT_FALSE(channel->send(1)) << "the page that made the channel has gone";

    // Rejected references: null, a bare number, a bare string, an object without the key, a
    // negative id and a string id.
    for (const json& bad : {json(nullptr), json(42), json("42"), json::object(),
                            json{{kChannelKey, -1}}, json{{kChannelKey, "1"}}}) {
        EXPECT_FALSE(Channel::from_json(bad, page)) << bad.dump();
    }
}

// send_ordered keeps the message's insertion order, event before data, while the wrapper's own
// keys come out sorted as id, kind, message in the expected text.
TEST(ChannelTest, AnOrderedMessageKeepsItsKeysInTheirOrder) {
    auto outbox = std::make_shared<PageOutbox>([] {});
    const PageConnection page{outbox, outbox->current_page()};
    auto channel = Channel::from_json(json{{kChannelKey, 7}}, page);
    ASSERT_TRUE(channel);
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["event"] = "started";
    message["data"] = nlohmann::ordered_json{{"contentLength", nullptr}};
    EXPECT_TRUE(channel->send_ordered(message));
    const std::string batch = outbox->take_batch();
    EXPECT_EQ(batch, R"([{"id":7,"kind":"channel","message":{"event":"started","data":{"contentLength":null}}}])");
    outbox->begin_page();
    EXPECT_FALSE(channel->send_ordered(message)) << "the page that made the channel has gone";
}

// After leave_unanswered neither a later resolve nor the destructor sends anything, so the queue
// stays empty.
TEST(ResponderTest, ACallLeftUnansweredSendsNothing) {
    auto outbox = std::make_shared<PageOutbox>([] {});
    const PageConnection page{outbox, outbox->current_page()};
    {
        Responder responder(page, 5, "update_install");
        responder.leave_unanswered();
        responder.resolve(nullptr);
    }
    EXPECT_TRUE(delivered_messages(*outbox).empty());
}

// An empty queue yields an empty string rather than "[]"; delivered_messages relies on this to
// return no messages.
TEST(DeliveryBatchTest, HandsTheQueueAsOneArrayAndSurvivesBadText) {
    PageOutbox outbox([] {});
    EXPECT_EQ(outbox.take_batch(), "") << "nothing queued, nothing to deliver";
    // U+2028 must survive the round trip unchanged, while the lone byte 0xFF in the second message
    // comes back as U+FFFD.
    outbox.post(outbox.current_page(), json{{"kind", "event"}, {"payload", "a\u2028b"}});
    outbox.post(outbox.current_page(), json{{"kind", "answer"}, {"value", "\xff"}});
    const std::string batch = outbox.take_batch();
    EXPECT_EQ(json::parse(batch), (json{{{"kind", "event"}, {"payload", "a\u2028b"}},
                                        {{"kind", "answer"}, {"value", "\uFFFD"}}}))
        << "invalid UTF-8 is replaced: " << batch;
    EXPECT_EQ(outbox.take_batch(), "") << "a batch is handed over once";
    // delivery_batch joins texts that are already JSON with commas inside one pair of brackets,
    // without parsing them again.
    EXPECT_EQ(delivery_batch({"1", "{}", "\"x\""}), "[1,{},\"x\"]");
}

// Every command answer and channel message is written through the ordered
// form: bytes that are not UTF-8 are replaced there as well, in keys and
// values, rather than dropped or thrown on.
TEST(DeliveryBatchTest, AnOrderedMessageReplacesInvalidUtf8) {
    // These three bytes are U+FFFD in UTF-8, the text each invalid sequence is expected to become.
    const std::string replacement = "\xEF\xBF\xBD";
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["b\xff"] = "x\xC3";  // a stray byte, and a character cut short
    value["a"] = "\xe2\x82y";
    // The key keeps its "b" and gets one replacement; a lead byte cut off at the end of "x" gives
    // one replacement, and the two-byte start of a three-byte character followed by "y" also gives
    // a single replacement before the "y".
    EXPECT_EQ(message_text(value),
              "{\"b" + replacement + "\":\"x" + replacement + "\",\"a\":\"" + replacement + "y\"}");

    auto outbox = std::make_shared<PageOutbox>([] {});
    const PageConnection page{outbox, outbox->current_page()};
    // The temporary Responder is answered at once, so its destruction adds nothing and exactly one
    // message is delivered.
    Responder(page, 3, "chat_get").resolve_ordered(value);
    const auto messages = delivered_messages(*outbox);
    ASSERT_EQ(messages.size(), 1U);
    // The comparison goes through plain json, which sorts keys, so only the replaced text matters
    // here and not the key order.
    EXPECT_EQ(messages[0]["value"], (json{{"b" + replacement, "x" + replacement}, {"a", replacement + "y"}}));
}

// Listeners are kept per name and id: a name counts as listened to while any of its ids remain,
// and clear drops every name at once.
TEST(EventListenersTest, ListensByNameUntilRemovedOrCleared) {
    EventListeners listeners;
    EXPECT_FALSE(listeners.listening("assistant-event"));
    listeners.add("assistant-event", 1);
    listeners.add("assistant-event", 2);
    listeners.add("pay-window", 3);
    listeners.remove("assistant-event", 1);
    EXPECT_TRUE(listeners.listening("assistant-event"));
    listeners.remove("assistant-event", 2);
    EXPECT_FALSE(listeners.listening("assistant-event"));
    listeners.clear();
    EXPECT_FALSE(listeners.listening("pay-window"));

    // Letters, hyphen, slash, colon and underscore are accepted; the rejected names are empty,
    // contain a space, a dot, a non-ASCII letter or a quote.
    EXPECT_TRUE(is_valid_event_name("assistant-event"));
    EXPECT_TRUE(is_valid_event_name("a/b:c_d"));
    for (const char* bad : {"", "a b", "a.b", "ä", "a\"b"}) EXPECT_FALSE(is_valid_event_name(bad));
}

// The key passed in must appear single-quoted in the script and the @CALL_KEY@ placeholder must be
// gone, along with the names of the API the page scripts below use.
TEST(BridgeScriptTest, DefinesTheApiThePageUses) {
    const std::string script = bridge_script("0123abcd");
    for (const char* needle : {"invoke", "listen", "Channel", "core:event|listen",
                               "core:event|unlisten", "__sondrelChannelId", "__sondrelBridge",
                               "'0123abcd'"}) {
        EXPECT_NE(script.find(needle), std::string_view::npos) << needle;
    }
    EXPECT_EQ(script.find("@CALL_KEY@"), std::string::npos);
}

// A call key is 32 characters and differs on each call; call_text_with_key strips a matching key
// prefix and returns the rest, and refuses text with no key, another key, a shortened key, or an
// empty expected key.
TEST(BridgeScriptTest, OnlyCallsCarryingTheWindowsKeyAreTaken) {
    const std::string key = new_call_key();
    EXPECT_EQ(key.size(), 32U);
    EXPECT_NE(key, new_call_key());
    const std::string call = R"({"id":1,"cmd":"spots_list","args":{}})";
    EXPECT_EQ(call_text_with_key(key + call, key), std::optional<std::string_view>(call));
    EXPECT_FALSE(call_text_with_key(call, key));
    EXPECT_FALSE(call_text_with_key(new_call_key() + call, key));
    EXPECT_FALSE(call_text_with_key(key.substr(0, 31), key));
    EXPECT_FALSE(call_text_with_key(call, ""));
}

// Both lookups return a result that carries an error text on failure; the path and argv[0] must
// name this test program.
TEST(ProgramRestartTest, FindsThisProgramAndItsArguments) {
    auto path = installed_program_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_TRUE(path->ends_with("webview_core_tests"));
    auto arguments = current_arguments();
    ASSERT_TRUE(arguments) << arguments.error();
    ASSERT_FALSE(arguments->empty());
    EXPECT_TRUE((*arguments)[0].ends_with("webview_core_tests"));
}

// An update swaps the application folder while the program runs: the
// running copy then lives in the moved-away (and later deleted) folder, but
// the program to start again is the one at the path this process started
// from. A copy of this test program moves its own folder and reports.
TEST(ProgramRestartTest, NamesTheProgramAtItsStartPathAfterItsFolderIsSwappedAway) {
    namespace fs = std::filesystem;
    // This branch runs only in the child started below: it renames its own folder to ".old" and
    // writes the path installed_program_path gives, or its error, to the report file.
    if (const char* report = std::getenv("SONDREL_MOVED_PROGRAM_REPORT")) {
        const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
        fs::rename(folder, folder.string() + ".old");
        auto path = installed_program_path();
        std::ofstream(report) << (path ? *path : "error: " + path.error());
        return;
    }
    // The parent copies this program into a fresh "app" folder and runs that copy through the
    // shell, filtered to this one test and with its output discarded; a zero exit status is
    // required.
    const testing::TempDir root;
    const fs::path folder = root.path() / "app";
    fs::create_directory(folder);
    const fs::path copy = folder / "webview_core_tests";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    const std::string report = root.file("report");
    const std::string command = "SONDREL_MOVED_PROGRAM_REPORT='" + report + "' '" + copy.string() +
                                "' --gtest_filter=ProgramRestartTest.NamesTheProgramAtItsStartPathAfterItsFolderIsSwappedAway"
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(report);
    std::string reported;
    std::getline(file, reported);
    // The reported path must be the copy's original location, not the ".old" folder the running
    // copy ended up in.
    EXPECT_EQ(reported, copy.string());
}

// The restarted instance runs this same test again (same program, same
// arguments); the marker in its environment tells it to report instead.
TEST(ProgramRestartTest, StartsTheInstalledProgramAgainWithTheSameArguments) {
    auto arguments = current_arguments();
    ASSERT_TRUE(arguments) << arguments.error();
    std::string joined;
    // Arguments are joined one per line so they compare as a single string with what the restarted
    // instance writes back.
    for (const auto& argument : *arguments) joined += argument + "\n";

    // The restarted instance writes to a ".tmp" file and renames it into place, so the parent's
    // existence check never sees a half-written report.
    if (const char* marker = std::getenv("SONDREL_RESTART_TEST_MARKER")) {
        std::ofstream(std::string(marker) + ".tmp") << joined;
        std::filesystem::rename(std::string(marker) + ".tmp", marker);
        return;
    }
    // The process id in the name keeps the marker of one test run apart from that of another.
    const std::string marker = std::filesystem::temp_directory_path() /
                               ("sondrel-restart-" + std::to_string(getpid()));
    // The variable is set just for start_program_again, so the new process inherits it, and
    // removed right after, so later tests in this process do not take the reporting branch.
    setenv("SONDREL_RESTART_TEST_MARKER", marker.c_str(), 1);
    const Status started = start_program_again();
    unsetenv("SONDREL_RESTART_TEST_MARKER");
    ASSERT_TRUE(started) << started.error();

    // A whole program starts: more than the usual limit.
    const auto written = [&] { return std::filesystem::exists(marker); };
    // wait_until polls the existence check until it holds or 30 seconds pass.
    ASSERT_TRUE(sondrel::testing::wait_until(written, std::chrono::seconds(30)))
        << "waited for the program started again to write " << marker;
    std::ifstream file(marker);
    std::string reported;
    for (std::string line; std::getline(file, line);) reported += line + "\n";
    std::filesystem::remove(marker);
    EXPECT_EQ(reported, joined);
}

}  // namespace
}  // namespace sondrel::webview
