// The reader of one gateway answer, fed the head and the body in pieces as
// the HTTP layer hands them over: what lands in the message parts, which
// events the page gets, and the result the loop receives. Each stream runs
// whole, byte by byte and split at every position, with the same outcome.
#include "assistant/gateway/gateway_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/recording_app.hpp"
#include "sondrel_auth/ui_language.hpp"

namespace sondrel {
namespace {

using nlohmann::json;

// Builds one server-sent event: a single "data: " line holding the compact JSON dump, closed by
// the blank line that ends the event.
std::string event(const json& data) { return "data: " + data.dump() + "\n\n"; }

// A delta of this type is what the reader appends to text parts, as the expected parts in the
// first test show.
std::string text_delta(const std::string& text) {
    return event({{"type", "response.output_text.delta"}, {"delta", text}});
}

// Reasoning summary deltas land in separate thinking parts; an empty one still sends a payload but
// opens no part.
std::string thinking_delta(const std::string& text) {
    return event({{"type", "response.reasoning_summary_text.delta"}, {"delta", text}});
}

// Headers default to none, so the fish values read from headers stay unset unless a test passes
// them here.
http::ResponseHead head(std::uint16_t status, std::vector<http::Header> headers = {}) {
    http::ResponseHead h;
    h.status = status;
    h.headers = std::move(headers);
    return h;
}

// Everything one read leaves behind: the parts' JSON after finish, each payload the recording app
// got, and the result from finish.
struct ReadRun {
    json parts;
    std::vector<json> events;
    GatewayResult result;
};

// Feeds the pieces in order; `cancel_after` sets the flag once that many
// pieces were handed over.
ReadRun read(const http::ResponseHead& h, const std::vector<std::string>& pieces,
         std::optional<http::Failure> failure = std::nullopt, UiLanguage language = UiLanguage::english,
         std::optional<std::size_t> cancel_after = std::nullopt, std::size_t max_event_bytes = kMaxStreamEventBytes) {
    // Each read gets its own app, parts and cancel flag, so the runs that expect_same compares
    // share no state.
    testing::RecordingApp app;
    MessageParts parts;
    const TurnEvents events{&app, "req-1"};
    const CancelFlag cancel = new_cancel_flag();
    GatewayStreamReader reader(StreamTurn{parts, events, cancel, language}, max_event_bytes);
    // When on_head returns false, no piece is fed at all, as when the flag is already set before
    // the head.
    bool going = reader.on_head(h);
    // The loop stops once on_piece returns false, so pieces after an ending event, an error event,
    // a full error body or a cancel are never handed over.
    for (std::size_t i = 0; going && i < pieces.size(); ++i) {
        // The flag is set just before the piece at index cancel_after. With 1 and pieces a, b, c,
        // piece b is still read and c is not, which gives the "ab" part.
        if (cancel_after && i == *cancel_after) cancel.cancel();
        going = reader.on_piece(pieces[i]);
    }
    ReadRun run;
    // The transport failure reaches finish only while the reader still wanted more; a read the
    // reader ended itself finishes without one.
    run.result = reader.finish(going ? failure : std::nullopt);
    run.parts = parts.parts;
    run.events = app.payloads();
    return run;
}

// One string per byte, so multi-byte UTF-8 characters (the emoji, the Vietnamese letters) and each
// CRLF pair are split across pieces.
std::vector<std::string> bytes_of(const std::string& stream) {
    std::vector<std::string> bytes;
    for (char c : stream) bytes.emplace_back(1, c);
    return bytes;
}

// The parts without the thinking parts' durations, which depend on time.
json without_ms(json parts) {
    // erase on an object without "ms" removes nothing, so text parts pass through unchanged.
    for (json& part : parts) part.erase("ms");
    return parts;
}

// Compares parts, payloads, output items, stop reason, charged fish, and only whether a failure
// exists. The model, fish balance, cancel state and failure text are not compared; `how` names the
// cut that differed.
void expect_same(const ReadRun& a, const ReadRun& b, const std::string& how) {
    EXPECT_EQ(without_ms(a.parts), without_ms(b.parts)) << how;
    EXPECT_EQ(a.events, b.events) << how;
    EXPECT_EQ(a.result.output_items, b.result.output_items) << how;
    EXPECT_EQ(a.result.stop_reason, b.result.stop_reason) << how;
    EXPECT_EQ(a.result.fish_charged, b.result.fish_charged) << how;
    EXPECT_EQ(a.result.failure.has_value(), b.result.failure.has_value()) << how;
}

TEST(GatewayStream, SameOutcomeHoweverTheBodyIsCut) {
    // The stream mixes a comment line with CRLF endings, an empty thinking delta, an event with an
    // "event:" field whose JSON spans two data lines (joined by a newline, which the JSON allows),
    // a "data:" with no space, items out of index order, and text after the completed event.
    const std::string stream =
        ": hello\r\n\r\n" + text_delta("Xin chào, ") + thinking_delta("") + text_delta("cá ngừ 🐟") + "event: x\r\ndata: {\"type\":\"response.reasoning_summary_text.delta\",\r\ndata: \"delta\":\"nghĩ\"}\r\n\r\n" +
        event({{"type", "response.output_item.done"}, {"output_index", 1}, {"item", {{"type", "message"}}}}) +
        event({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", {{"type", "reasoning"}}}}) +
        "data:{\"type\":\"fish\",\"x\":{\"fish_charged\":\"0.5\"}}\n\n" + text_delta("xong") +
        event({{"type", "response.completed"}, {"response", {{"model", "m1"}}}}) + text_delta("never read");
    const ReadRun whole = read(head(200), {stream});
    // The first two text deltas join into one part. The thinking text gets its own part, and
    // "xong" after it opens a new text part instead of joining the first.
    EXPECT_EQ(without_ms(whole.parts),
              json::parse(R"([{"text":"Xin chào, cá ngừ 🐟","type":"text"},{"text":"nghĩ","type":"thinking"},)"
                          R"({"text":"xong","type":"text"}])"));
    EXPECT_TRUE(whole.parts[1].contains("ms")) << "closed when the next text began";
    // Items are ordered by output_index, not arrival: the reasoning item with index 0 came after
    // the message with index 1 but comes first.
    EXPECT_EQ(whole.result.output_items, (std::vector<json>{{{"type", "reasoning"}}, {{"type", "message"}}}));
    EXPECT_EQ(whole.result.stop_reason, "completed");
    EXPECT_EQ(whole.result.model, "m1");
    // The fish event holds fish_charged one object down, under "x", and as the string "0.5", which
    // is read as the number 0.5.
    EXPECT_EQ(whole.result.fish_charged, 0.5);
    EXPECT_FALSE(whole.result.cancelled);
    // One payload per delta in arrival order: texts at 0, 2 and 4, thinking at 1 and 3. The item,
    // fish and completed events add none, and "never read" after completion adds none.
    ASSERT_EQ(whole.events.size(), 5u);
    EXPECT_EQ(whole.events[0].at("text"), "Xin chào, ");
    EXPECT_EQ(whole.events[1].at("text"), "") << "an empty piece is sent too";
    EXPECT_EQ(whole.events[3].at("kind"), "thinking_delta");
    EXPECT_EQ(whole.events[4].at("text"), "xong");

    expect_same(whole, read(head(200), bytes_of(stream)), "byte by byte");
    // Every cut from 0 to the full length, so one run has an empty first piece and one an empty
    // last piece.
    for (std::size_t at = 0; at <= stream.size(); ++at) {
        expect_same(whole, read(head(200), {stream.substr(0, at), stream.substr(at)}), "split at " + std::to_string(at));
    }
}

TEST(GatewayStream, EmptyDeltasAreSentButChangeNoPart) {
    // An event with no "delta" key is handled like an explicit "": both send a payload, and
    // neither creates a part.
    const ReadRun run = read(head(200), {event({{"type", "response.output_text.delta"}}) + text_delta("")});
    EXPECT_EQ(run.parts, json::array());
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].at("text"), "");
    EXPECT_EQ(run.result.stop_reason, std::nullopt) << "the body ended without an ending event";
}

TEST(GatewayStream, OutputItemsTheirIndexesAndTheResponsesOutput) {
    // The item with output_index -1 is placed as if it had none, and the item that is not an
    // object is left out, leaving three items.
    const ReadRun collected = read(head(200), {event({{"type", "response.output_item.done"}, {"item", {{"n", 0}}}}) +
                                           event({{"type", "response.output_item.done"}, {"output_index", -1},
                                                  {"item", {{"n", 1}}}}) +
                                           event({{"type", "response.output_item.done"}, {"output_index", 0},
                                                  {"item", {{"n", 2}}}}) +
                                           event({{"type", "response.output_item.done"}, {"item", "not an object"}})});
    // No index: the count so far (0, then 1); index 0 after them keeps arrival order among equals.
    EXPECT_EQ(collected.result.output_items, (std::vector<json>{{{"n", 0}}, {{"n", 2}}, {{"n", 1}}}));

    // response.created carries an output array before any item event, and that array is what the
    // result keeps.
    const ReadRun replaced = read(head(200), {event({{"type", "response.created"}, {"response", {{"output", json::array()}}}}) +
                                          event({{"type", "response.output_item.done"}, {"item", {{"n", 0}}}})});
    EXPECT_TRUE(replaced.result.output_items.empty()) << "the response's empty output wins";
}

TEST(GatewayStream, IncompleteAnswersKeepTheirReason) {
    // The stop reason comes from response.incomplete_details.reason; when that is missing the
    // reason is "incomplete", while an empty string is kept as given.
    const ReadRun with_reason = read(head(200), {event({{"type", "response.incomplete"},
                                                    {"response", {{"incomplete_details", {{"reason", "max_output_tokens"}}}}}})});
    EXPECT_EQ(with_reason.result.stop_reason, "max_output_tokens");
    const ReadRun without = read(head(200), {event({{"type", "response.incomplete"}})});
    EXPECT_EQ(without.result.stop_reason, "incomplete");
    const ReadRun empty = read(head(200), {event({{"type", "response.incomplete"},
                                              {"response", {{"incomplete_details", {{"reason", ""}}}}}})});
    EXPECT_EQ(empty.result.stop_reason, "");
}

TEST(GatewayStream, FishValuesFromHeadersEventsAndErrorBodies) {
    // Header numbers are trimmed and may carry a leading "+", so " 1.25 " and "+40" are accepted.
    const ReadRun headers = read(head(200, {{"x-fish-charged", " 1.25 "}, {"x-fish-balance", "+40"}}), {});
    EXPECT_EQ(headers.result.fish_charged, 1.25);
    EXPECT_EQ(headers.result.fish_balance, 40.0);

    // The header gives 1. The nested 0.5 and then the string "NaN" (rejected) come next, and the
    // top-level number 0.75 ends up charged. The balance " 12 " is trimmed, then the completed
    // response's 11 replaces it.
    const ReadRun events = read(head(200, {{"x-fish-charged", "1"}}),
                            {event({{"type", "fish"}, {"a", {{"fish_charged", "0.5"}}}}) +
                             event({{"type", "fish"}, {"fish_charged", "NaN"}}) +
                             event({{"type", "fish"}, {"fish_charged", 0.75}, {"fish_balance", " 12 "}}) +
                             event({{"type", "response.completed"}, {"response", {{"fish_balance", 11}}}})});
    EXPECT_EQ(events.result.fish_charged, 0.75) << "a later value replaces an earlier one";
    EXPECT_EQ(events.result.fish_balance, 11.0);

    // A 402 body with fish_insufficient gives the out-of-fish text and billing information. Its
    // details.fish_balance "0" replaces the header's 3.
    const ReadRun error = read(head(402, {{"x-fish-balance", "3"}}),
                           {R"({"errorCode":"fish_insufficient","details":{"fish_balance":"0"}})"});
    ASSERT_TRUE(error.result.failure);
    EXPECT_EQ(error.result.failure->text, "You are out of fish for the AI Assistant. Top up fish to continue.");
    ASSERT_TRUE(error.result.failure->billing);
    EXPECT_EQ(error.result.fish_balance, 0.0);
}

TEST(GatewayStream, HeaderNumbers) {
    struct Case {
        const char* value;
        std::optional<double> number;
    };
    // Accepted: surrounding spaces or tabs, an exponent, a leading "+", a leading dot. Rejected: a
    // decimal comma, inf, NaN, a value too large for a double, empty, two signs, hex, a trailing
    // no-break space (which is not trimmed), and two numbers.
    const Case cases[] = {{" 1.25 ", 1.25}, {"\t-2e1\t", -20.0}, {"+0.5", 0.5}, {".5", 0.5},
                          {"1,5", std::nullopt}, {"inf", std::nullopt}, {"NaN", std::nullopt}, {"1e400", std::nullopt},
                          {"", std::nullopt},   {"+-1", std::nullopt}, {"0x10", std::nullopt}, {"1.5\xc2\xa0", std::nullopt},
                          {"2 3", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(header_number(head(200, {{"x-fish-charged", c.value}}), "x-fish-charged"), c.number) << c.value;
    }
    // A header that is absent gives nullopt, the same as one that does not parse.
    EXPECT_EQ(header_number(head(200), "x-fish-charged"), std::nullopt);
}

TEST(GatewayStream, ErrorAnswersBecomeOneText) {
    // The HTML body is not JSON, so only the status picks the text. The charged-fish header is
    // still read, and an error answer sends no payloads.
    const ReadRun html = read(head(500, {{"x-fish-charged", "0.1"}}), {"<html><body>Bad gateway</body></html>"});
    ASSERT_TRUE(html.result.failure);
    EXPECT_EQ(html.result.failure->text, "Sondrel server error 500");
    EXPECT_EQ(html.result.fish_charged, 0.1);
    EXPECT_TRUE(html.events.empty());

    // An error body that broke off counts as empty.
    const ReadRun cut = read(head(503), {R"({"message":"half)"}, http::Failure{http::FailureKind::connection, "cut"});
    ASSERT_TRUE(cut.result.failure);
    EXPECT_EQ(cut.result.failure->text, "The AI service is overloaded. Try again in a few minutes.");
}

TEST(GatewayStream, AnErrorBodyIsReadUpTo1MiB) {
    testing::RecordingApp app;
    MessageParts parts;
    const TurnEvents events{&app, "r"};
    const CancelFlag cancel = new_cancel_flag();
    GatewayStreamReader reader(StreamTurn{parts, events, cancel, UiLanguage::english});
    ASSERT_TRUE(reader.on_head(head(502)));
    // 600 KiB is 614,400 bytes. The first piece fits under 1 MiB (1,048,576 bytes); with the
    // second the total would reach 1,228,800, so the reader stops.
    const std::string piece(600u << 10, 'x');
    EXPECT_TRUE(reader.on_piece(piece));
    EXPECT_FALSE(reader.on_piece(piece)) << "the rest of a large error body is not read";
    // The stopped failure passed here does not replace the status text, because the body of x's is
    // not JSON.
    const GatewayResult result = reader.finish(http::Failure{http::FailureKind::stopped, "stopped"});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->text, "Sondrel server error 502");
}

TEST(GatewayStream, ErrorEventsEndTheRequestWithTheirText) {
    // The error's code "x" is not one with a fixed text, so its message is shown after the "AI
    // Assistant: " prefix, and the delta after the error is not read.
    const ReadRun plain = read(head(200), {text_delta("part") + event({{"type", "error"},
                                                                   {"error", {{"code", "x"}, {"message", "busy"}}}}) +
                                       text_delta("not read")});
    ASSERT_TRUE(plain.result.failure);
    EXPECT_EQ(plain.result.failure->text, "AI Assistant: busy");
    EXPECT_EQ(plain.parts.size(), 1u) << "what came before the error stays";

    // response.failed keeps its error under response.error; a billing code there fills
    // failure->billing.
    const ReadRun billing = read(head(200), {event({{"type", "response.failed"},
                                                {"response", {{"error", {{"code", "plan_feature_required"}}}}}})});
    ASSERT_TRUE(billing.result.failure);
    ASSERT_TRUE(billing.result.failure->billing);
    EXPECT_EQ(billing.result.failure->billing->code, "plan_feature_required");
}

TEST(GatewayStream, ABodyThatBreaksOffIsAConnectionFailure) {
    // The second piece stops inside an event, so that half event adds nothing. The failure text
    // ends with the transport's own words.
    const ReadRun run = read(head(200), {text_delta("half an ans"), "data: {\"type\""},
                         http::Failure{http::FailureKind::connection, "transfer closed"});
    ASSERT_TRUE(run.result.failure);
    EXPECT_EQ(run.result.failure->text, "Connection lost while receiving the AI Assistant's answer: transfer closed");
    EXPECT_EQ(run.parts.size(), 1u);
    // No pieces at all and a timeout give the same lost-connection wording, in Vietnamese here.
    const ReadRun vietnamese = read(head(200), {}, http::Failure{http::FailureKind::timeout, "t"}, UiLanguage::vietnamese);
    EXPECT_EQ(vietnamese.result.failure->text, "Mất kết nối khi nhận trả lời từ Trợ lý AI: t");
}

TEST(GatewayStream, ACancelStopsAtTheNextPieceAndKeepsTheParts) {
    const ReadRun run = read(head(200), {text_delta("a"), text_delta("b"), text_delta("c")}, std::nullopt,
                         UiLanguage::english, 1);
    EXPECT_TRUE(run.result.cancelled);
    EXPECT_FALSE(run.result.failure);
    EXPECT_EQ(run.parts, json::parse(R"([{"text":"ab","type":"text"}])"));

    testing::RecordingApp app;
    MessageParts parts;
    const TurnEvents events{&app, "r"};
    const CancelFlag cancel = new_cancel_flag();
    // The flag is set before the reader exists, so even on_head refuses and no body is read.
    cancel.cancel();
    GatewayStreamReader reader(StreamTurn{parts, events, cancel, UiLanguage::english});
    EXPECT_FALSE(reader.on_head(head(200))) << "a flag already set stops before the first byte";
    // With no failure passed, finish still reports the cancel.
    EXPECT_TRUE(reader.finish(std::nullopt).cancelled);
}

TEST(GatewayStream, MalformedOversizedAndDeeplyNestedEventsAreIgnored) {
    const std::string deep = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"deep\",\"x\":" +
                             std::string(200, '[') + std::string(200, ']') + "}\n\n";
    const std::string big = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"" + std::string(300, 'x') +
                            "\"}\n\n";
    // With a 256-byte limit per event, these are passed over without ending the read: a line that
    // is not JSON, a JSON array, an event nested 200 arrays deep, one with a 300-character delta,
    // and a number delta (which sends an empty payload). Only "ok" makes a part.
    const ReadRun run = read(head(200), {"data: not json\n\n", "data: [1,2]\n\n", deep, big,
                                     event({{"type", "response.output_text.delta"}, {"delta", 5}}), text_delta("ok")},
                         std::nullopt, UiLanguage::english, std::nullopt, 256);
    EXPECT_EQ(run.parts, json::parse(R"([{"text":"ok","type":"text"}])"));
    ASSERT_EQ(run.events.size(), 2u) << "a delta that is not a string is sent as an empty text";
    EXPECT_EQ(run.events[0].at("text"), "");
}

}  // namespace
}  // namespace sondrel
