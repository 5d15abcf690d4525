// The AIS commands through the dispatcher, as the page calls them: their
// argument readers and refusal texts (MMSIs, MMSI lists, the look-back),
// the states they need before the setup hook has registered them, names
// that are nearly theirs, and whole answers as the page receives them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "assistant/assistant_state.hpp"
#include "commands/ais_state_fixture.hpp"
#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"
#include "lib/app_setup.hpp"

namespace sondrel {
namespace {

// Adds a fake app and a page caller to the AIS state fixture, whose store_, links_, ais_, options_
// and dir_ the commands act on.
class AisDispatchTest : public testing::AisStateFixture {
protected:
    // Registers the three states the AIS commands read. The assistant state is built over the
    // fixture's AIS store plus spot and chat stores opened in the same folder. A failing ASSERT
    // returns only from this helper, so the test goes on and fails on its later checks.
    void manage_states() {
        auto spots = SpotStore::open(dir_.file("fishing.sqlite3"));
        ASSERT_TRUE(spots) << spots.error();
        auto chats = ChatStore::open(dir_.file("assistant.sqlite3"));
        ASSERT_TRUE(chats) << chats.error();
        app_.manage(std::make_shared<AssistantState>(store_, std::move(spots).value(), std::move(chats).value()));
        app_.manage(links_);
        app_.manage(ais_);
    }

    // Calls the command as the page does; the arguments default to an empty object. Returns the
    // answer text.
    std::string call(const std::string& command, const std::string& args_text = "{}") {
        return page_.call(command, args_text);
    }

    testing::FakeApp app_;
    testing::PageCaller page_{app_};
};

// One AIS position report with its checksum, used as pasted ingest_nmea input.
constexpr const char* kPositionA = "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29";

TEST_F(AisDispatchTest, NamesMatchExactly) {
    manage_states();
    // Wrong case, leading or trailing spaces, prefixes, a longer name, and real names followed by
    // a newline or tab all miss. Names are neither trimmed nor case-folded.
    for (const char* name : {"AIS_LIVE", "ais_Live", "ais_live ", " ais_live", "ais_", "ais", "ais_livex",
                             "own_vessel", "own_vessel_position\n", "seed_demo\t", "ingest"}) {
        EXPECT_EQ(call(name, R"({"text":"x"})"), "not found") << '"' << name << '"';
    }
    // With nothing ingested, the live view has no targets. With no own MMSI set, its position is
    // null.
    EXPECT_EQ(call("ais_live"), R"({"at":"2026-05-04T06:00:00.250Z","own":null,"targets":[]})");
    EXPECT_EQ(call("own_vessel_position"), "null");
}

TEST_F(AisDispatchTest, StatesNotManagedYetAreRefusedByTheirKeys) {
    // The refusal is a JSON string, so the answer ends with its closing quote.
    const std::string tail = ". You must call `.manage()` before using this command\"";
    struct Case {
        const char* command;
        const char* key;
    };
    // With nothing managed, each command is refused by the first state field it reads. ais_live
    // reads its links first and is refused on `links`; all the others are refused on `state`.
    for (const Case& c : {Case{"ais_status", "state"}, Case{"ingest_nmea", "state"}, Case{"list_vessels", "state"},
                          Case{"load_tracks", "state"}, Case{"set_own_mmsi", "state"}, Case{"seed_demo", "state"},
                          Case{"clear_history", "state"}, Case{"ais_live", "links"},
                          Case{"own_vessel_position", "state"}}) {
        EXPECT_EQ(call(c.command), std::string("\"state not managed for field `") + c.key + "` on command `" +
                                       c.command + "`" + tail)
            << c.command;
    }
    // ais_status, set_own_mmsi and seed_demo read their AIS state first, then the links.
    app_.manage(ais_);
    // Once the AIS state is managed, these three get past it and are refused on the links, which
    // they read next.
    EXPECT_EQ(call("ais_status"), "\"state not managed for field `links` on command `ais_status`" + tail);
    EXPECT_EQ(call("set_own_mmsi"), "\"state not managed for field `links` on command `set_own_mmsi`" + tail);
    EXPECT_EQ(call("seed_demo"), "\"state not managed for field `links` on command `seed_demo`" + tail);
    app_.manage(links_);
    // With both managed, set_own_mmsi runs; given no mmsi, it clears the own MMSI and answers
    // null.
    EXPECT_EQ(call("set_own_mmsi"), "null");
}

TEST_F(AisDispatchTest, ArgumentsAreReadAndRefusedAsTheirTypesSay) {
    manage_states();
    struct Case {
        const char* command;
        const char* args;
        const char* answer;
    };
    // Argument refusals name the key and the command, then the reader's reason. 4294967295 is the
    // largest u32 and is taken; 4294967296 is one past it and is refused. The bad-time text has no
    // such prefix because it comes from parsing the time, not from the argument reader.
    const Case cases[] = {
        // MMSI: null and absent clear; a string of digits, a fraction, a
        // negative or a number past 32 bits is refused.
        {"set_own_mmsi", R"({"mmsi":null})", "null"},
        {"set_own_mmsi", "{}", "null"},
        {"set_own_mmsi", R"({"mmsi":"123"})",
         R"("invalid args `mmsi` for command `set_own_mmsi`: invalid type: string \"123\", expected u32")"},
        {"set_own_mmsi", R"({"mmsi":1.5})",
         R"("invalid args `mmsi` for command `set_own_mmsi`: invalid type: floating point `1.5`, expected u32")"},
        {"set_own_mmsi", R"({"mmsi":-1})",
         R"("invalid args `mmsi` for command `set_own_mmsi`: invalid value: integer `-1`, expected u32")"},
        {"set_own_mmsi", R"({"mmsi":4294967296})",
         R"("invalid args `mmsi` for command `set_own_mmsi`: invalid value: integer `4294967296`, expected u32")"},
        {"set_own_mmsi", R"({"mmsi":4294967295})", "null"},
        // MMSI lists: [] answers [] without reading the times; one bad
        // element refuses the list.
        {"load_tracks", R"({"mmsi":[],"from":"x","to":"y"})", "[]"},
        {"load_tracks", R"({"mmsi":[1,-2],"from":"x","to":"y"})",
         R"("invalid args `mmsi` for command `load_tracks`: invalid value: integer `-2`, expected u32")"},
        {"load_tracks", R"({"mmsi":null,"from":"x","to":"y"})",
         R"("invalid args `mmsi` for command `load_tracks`: invalid type: null, expected a sequence")"},
        {"load_tracks", R"({"mmsi":5,"from":"x","to":"y"})",
         R"("invalid args `mmsi` for command `load_tracks`: invalid type: integer `5`, expected a sequence")"},
        {"load_tracks", R"({"mmsi":[5]})",
         R"("invalid args `from` for command `load_tracks`: command load_tracks missing required key from")"},
        {"load_tracks", R"({"mmsi":[5],"from":"x","to":"2026-05-04T06:00:00Z"})",
         R"("invalid time x: premature end of input")"},
        // Texts.
        {"list_vessels", R"({"from":"2026-05-04T00:00:00Z"})",
         R"("invalid args `to` for command `list_vessels`: command list_vessels missing required key to")"},
        {"list_vessels", R"({"from":7,"to":"2026-05-04T06:00:00Z"})",
         R"("invalid args `from` for command `list_vessels`: invalid type: integer `7`, expected a string")"},
        {"list_vessels", R"({"from":"2026-05-04T00:00:00Z","to":"2026-05-04T06:00:00Z"})", "[]"},
        {"ingest_nmea", "{}",
         R"("invalid args `text` for command `ingest_nmea`: command ingest_nmea missing required key text")"},
        {"ingest_nmea", R"({"text":null})",
         R"("invalid args `text` for command `ingest_nmea`: invalid type: null, expected a string")"},
        // The look-back: any number, null or absent; nothing else.
        {"ais_live", R"({"maxAgeMinutes":"30"})",
         R"("invalid args `maxAgeMinutes` for command `ais_live`: invalid type: string \"30\", expected f64")"},
        {"ais_live", R"({"maxAgeMinutes":true})",
         R"("invalid args `maxAgeMinutes` for command `ais_live`: invalid type: boolean `true`, expected f64")"},
        {"ais_live", R"({"maxAgeMinutes":null})", R"({"at":"2026-05-04T06:00:00.250Z","own":null,"targets":[]})"},
        {"ais_live", R"({"maxAgeMinutes":0.5})", R"({"at":"2026-05-04T06:00:00.250Z","own":null,"targets":[]})"},
        // An array payload has no keys: required ones are missing, optional
        // ones none, and a command of managed state only runs.
        {"ingest_nmea", R"(["text"])",
         R"("invalid args `text` for command `ingest_nmea`: command ingest_nmea missing required key text")"},
        {"ais_live", "[30]", R"({"at":"2026-05-04T06:00:00.250Z","own":null,"targets":[]})"},
        {"clear_history", "[]", "null"},
        {"own_vessel_position", R"([1,2])", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << ' ' << c.args;
    }
}

TEST_F(AisDispatchTest, AnswersAreTheJsonTextsThePageReads) {
    manage_states();
    // The sentence counter starts at 12, so one decoded line makes sentencesOk 13 in the status.
    options_->sentences_total = 12;
    EXPECT_EQ(call("set_own_mmsi", R"({"mmsi":244670000})"), "null");
    // In the JSON text, \r\n and \n become real line endings, so two lines arrive. The position
    // report decodes and stores one sample; the malformed GGA line is ignored.
    EXPECT_EQ(call("ingest_nmea", std::string(R"({"text":")") + kPositionA + R"(\r\n$GPGGA,bad\n"})"),
              R"({"lines":2,"decoded":1,"samplesStored":1,"ignored":1})");
    // One sample gives equal oldest and newest times. No UDP port is listened on, so udpPort is
    // null.
    EXPECT_EQ(call("ais_status"), R"({"dbPath":")" + dir_.file("ais.sqlite3") +
                                      R"(","ownMmsi":244670000,"vesselCount":1,"sampleCount":1,)"
                                      R"("oldestSampleAt":"2026-05-04T06:00:00.250Z",)"
                                      R"("newestSampleAt":"2026-05-04T06:00:00.250Z","sentencesOk":13,)"
                                      R"("sentencesIgnored":1,"lastError":null,"udpPort":null})");
    // The pasted vessel is not the own one: it is a live target.
    const std::string live = call("ais_live", R"({"maxAgeMinutes":30})");
    // rfind at position 0 checks that the answer starts with this text; the target's middle fields
    // are not pinned.
    EXPECT_EQ(live.rfind(R"({"at":"2026-05-04T06:00:00.250Z","own":null,"targets":[{"mmsi":)", 0), 0u) << live;
    EXPECT_NE(live.find(R"("positionAt":"2026-05-04T06:00:00.250Z"}]})"), std::string::npos) << live;

    // The demo spans the six hours up to now and sets its own MMSI in place of 244670000.
    // own_vessel_position then shows the seeded vessel.
    EXPECT_EQ(call("seed_demo"), R"({"from":"2026-05-04T00:00:00.250Z","to":"2026-05-04T06:00:00.250Z",)"
                                 R"("ownMmsi":574110001,"mmsi":[574110001,574220002,567330003]})");
    EXPECT_EQ(call("own_vessel_position"),
              R"({"mmsi":574110001,"name":"Tàu mình","isOwn":true,"shipClass":"class_a","lat":12.86,"lon":110.08,)"
              R"("cog":0.0,"sog":9.4,"heading":0.0,"navStatus":"UnderWayUsingEngine",)"
              R"("positionAt":"2026-05-04T06:00:00.250Z"})");
    // Clearing history removes the seeded positions: the own position becomes null and the vessel
    // list for the window is empty.
    EXPECT_EQ(call("clear_history"), "null");
    EXPECT_EQ(call("own_vessel_position"), "null");
    EXPECT_EQ(call("list_vessels", R"({"from":"2026-05-04T00:00:00Z","to":"2026-05-04T06:00:00.250Z"})"), "[]");
}

// The setup hook registers the AIS state over the same ais.sqlite3 as the
// assistant's: what one command writes, the others read.
TEST(AisSetupStep, TheSetupHookRegistersTheAisStateOverTheOneStore) {
    testing::TempDir folder;
    // No link of this machine is opened or probed.
    std::ofstream(folder.file("ais-links.json"))
        << R"({"autoConnect":false,"autoUdp":false,"autoSerial":false,"autoNetwork":false})";
    testing::FakeApp app;
    app.data_dir = folder.path().string();
    testing::PageCaller page(app);
    // Before the hook runs, no AIS state is registered, so seed_demo is refused.
    EXPECT_EQ(page.call("seed_demo"),
              R"("state not managed for field `state` on command `seed_demo`. You must call `.manage()` before using this command")");

    // The hook registers the AIS state with its store at ais.sqlite3 in data_dir.
    ASSERT_TRUE(app_setup(app));
    const auto ais = app.state<AisState>();
    ASSERT_TRUE(ais);
    EXPECT_EQ(ais->store.path(), folder.file("ais.sqlite3"));
    const std::string seeded = page.call("seed_demo");
    ASSERT_EQ(seeded.rfind(R"({"from":")", 0), 0u) << seeded;
    // own_vessel_position reads what seed_demo just wrote, so both commands reach the one
    // registered state.
    const std::string own = page.call("own_vessel_position");
    EXPECT_EQ(own.rfind(R"({"mmsi":574110001,"name":"Tàu mình","isOwn":true,)", 0), 0u) << own;
}

}  // namespace
}  // namespace sondrel
