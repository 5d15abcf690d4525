/*
 * Runs one assistant chat turn from the request to the stored answer. It checks the question and
 * ids, registers the request for cancelling, checks the session, stores the question, and then
 * hands a TurnContext to run_turn. After the turn, the collected parts are closed off, turned into
 * an answer message with text, parts and meta, and appended to the conversation. A failed turn is
 * stored as an "error" message and returned as an error. A successful one is answered with the
 * conversation's id, title and the stored message.
 */
#include "assistant/chat_command.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include "assistant/chat_json.hpp"
#include "assistant/gateway/gateway_request.hpp"
#include "assistant/request/request_id.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/truncate_ellipsis.hpp"
#include "assistant/turn/assistant_event.hpp"
#include "assistant/turn/turn_id.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/service_texts.hpp"
#include "sondrel_auth/session.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {
namespace {

namespace ev = assistant_events;

std::string empty_question_text(UiLanguage language) {
    return localized(language, "Câu hỏi đang trống", "The question is empty", "ยังไม่ได้พิมพ์คำถาม");
}

// An absent, NaN or infinite charge becomes null, so it never reaches the JSON; any other value is
// rounded to hundredths.
nlohmann::json rounded_fish_or_null(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return nullptr;
    return round_fish(*value);
}

// The text must match exactly; a member of another JSON type counts as absent.
bool is_string_member(const nlohmann::json& part, const char* key, std::string_view text) {
    const auto found = part.find(key);
    return found != part.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

// Negative counts are clamped to 0 before the unsigned cast.
std::uint64_t whole_milliseconds_since(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Each part is converted one by one; its keys keep the byte order they had as a json object.
nlohmann::ordered_json parts_array(const std::vector<nlohmann::json>& parts) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const nlohmann::json& part : parts) array.push_back(nlohmann::ordered_json(part));
    return array;
}

// The conversation's title and the history the turn sees.
struct ConversationStart {
    std::string title;
    std::vector<HistoryItem> history;
};

// Stores the question at the end of its conversation, or as the first
// message of a new one that is stored with it in one step: a question that
// cannot be stored leaves no empty conversation behind. A conversation
// deleted during the session check, or between the read and the append,
// is refused by the store rather than started again under its id.
Result<ConversationStart> store_question(const ChatStore& chats, const std::string& conversation_id,
                                         const std::string& question, const ChatMessage& question_message) {
    // The window is cut first and filtered second: "error" messages inside
    // it leave the turn fewer items.
    auto loaded = load_chat_messages(chats, conversation_id);
    if (!loaded) return std::move(loaded).take_error();
    // The store found no conversation under this id, so a new one is started and the turn gets an
    // empty history.
    if (!*loaded) {
        auto started = start_conversation(chats, conversation_id, question, question_message);
        if (!started) return std::move(started).take_error();
        return ConversationStart{started->conversation.title, {}};
    }
    const std::vector<ChatMessage>& messages = (*loaded)->messages;
    // Keeps only the newest kMaxHistoryMessages: 25 messages under a limit of 20 give first = 5,
    // and 12 messages give 0.
    const std::size_t first = messages.size() > kMaxHistoryMessages ? messages.size() - kMaxHistoryMessages : 0;
    // The history is taken before the append, so the question being asked is not part of it.
    ConversationStart start{(*loaded)->conversation.title, keep_chat_roles(std::span(messages).subspan(first))};
    auto appended = append_chat_message(chats, conversation_id, question_message);
    if (!appended) return std::move(appended).take_error();
    return start;
}

}  // namespace

// Keeps "user" and "assistant" messages in their order; "error" and any other role are dropped.
std::vector<HistoryItem> keep_chat_roles(std::span<const ChatMessage> messages) {
    std::vector<HistoryItem> items;
    for (const ChatMessage& message : messages) {
        if (message.role == "user" || message.role == "assistant") items.push_back({message.role, message.text});
    }
    return items;
}

// Joins the trimmed text parts with a blank line between them. Non-objects, non-text types,
// non-string text and blank pieces are skipped: "  Hi ", a tool part and "there" give
// "Hi\n\nthere".
std::string answer_text(const std::vector<nlohmann::json>& parts) {
    std::string text;
    for (const nlohmann::json& part : parts) {
        if (!part.is_object() || !is_string_member(part, "type", "text")) continue;
        const auto piece = part.find("text");
        if (piece == part.end() || !piece->is_string()) continue;
        const std::string_view trimmed = trim_white_space(piece->get_ref<const std::string&>());
        if (trimmed.empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += trimmed;
    }
    return text;
}

// A tool still "running" when the turn ended is stored as "error"; parts in other states keep
// theirs.
void mark_unfinished_tools(std::vector<nlohmann::json>& parts) {
    for (nlohmann::json& part : parts) {
        if (part.is_object() && is_string_member(part, "state", "running")) part["state"] = "error";
    }
}

// Rounds to two decimals: 2.346 becomes 2.35.
double round_fish(double fish) { return std::round(fish * 100.0) / 100.0; }

nlohmann::ordered_json answer_meta(const TurnOutcome& outcome, const TurnSuccess& success, std::uint64_t duration_ms) {
    // Built as a JSON value, whose objects keep their keys in byte order.
    nlohmann::json meta;
    meta["model"] = success.model ? nlohmann::json(*success.model) : nlohmann::json(nullptr);
    meta["usage"] = {{"inputTokens", success.usage.input_tokens},
                     {"outputTokens", success.usage.output_tokens},
                     {"cacheReadTokens", success.usage.cache_read_tokens},
                     {"cacheWriteTokens", success.usage.cache_write_tokens},
                     {"thinkingTokens", success.usage.thinking_tokens}};
    meta["durationMs"] = duration_ms;
    meta["stopReason"] = success.stop_reason ? nlohmann::json(*success.stop_reason) : nlohmann::json(nullptr);
    meta["cancelled"] = success.cancelled;
    meta["fishCharged"] = rounded_fish_or_null(outcome.fish_charged);
    meta["fishBalance"] = number_or_null(outcome.fish_balance);
    return nlohmann::ordered_json(meta);
}

// The fish keys appear only when a charge or a balance is known; otherwise the meta holds
// durationMs alone.
nlohmann::ordered_json error_meta(const TurnOutcome& outcome, std::uint64_t duration_ms) {
    nlohmann::json meta;
    meta["durationMs"] = duration_ms;
    if (outcome.fish_charged || outcome.fish_balance) {
        meta["fishCharged"] = rounded_fish_or_null(outcome.fish_charged);
        meta["fishBalance"] = number_or_null(outcome.fish_balance);
    }
    return nlohmann::ordered_json(meta);
}

Result<nlohmann::ordered_json> assistant_chat(webview::App& app, AssistantState& state, AuthState& auth,
                                              const ChatRequest& request, const RunTurn& run_turn) {
    const UiLanguage language =
        ui_language_from_code(request.language ? std::optional<std::string_view>(*request.language) : std::nullopt);

    // A question of white space alone trims to empty and is refused.
    const std::string question(trim_white_space(request.message));
    if (question.empty()) return Error{empty_question_text(language)};

    // All four ids are checked before anything is registered or stored.
    for (const std::string* id : {&request.request_id, &request.conversation_id, &request.user_message_id,
                                  &request.assistant_message_id}) {
        if (!is_valid_request_id(*id)) return Error{"invalid id"};
    }

    std::string turn_id = make_turn_id(request.turn_id, request.request_id);

    // Registered before the session check, so that a cancel sent during a
    // refresh reaches the turn.
    const CancelFlag cancel = new_cancel_flag();
    auto registration = RequestRegistration::start(state.running_requests, request.request_id, cancel);
    // A failed registration returns before the session check or any store write.
    if (!registration) return std::move(registration).take_error();

    // A cancel stops the check rather than wait out another caller's
    // refresh; stopped goes on as a cancel during the check always has: the
    // question is stored and the turn, cancelled, ends at once.
    const SessionCheck session = ensure_session(auth, [&cancel] { return cancel.cancelled(); });
    // Signed out or unreachable returns before the question is stored.
    if (session.state == SessionCheck::State::signed_out) return Error{sign_in_text(language)};
    if (session.state == SessionCheck::State::failure) return Error{unreachable_text(language)};

    ChatMessage question_message;
    question_message.id = request.user_message_id;
    question_message.role = "user";
    // Only the stored copy is cut with an ellipsis; store_question and the turn get the full
    // question.
    question_message.text = truncate_ellipsis(question, kMaxStoredQuestionChars);
    auto conversation = store_question(state.chats, request.conversation_id, question, question_message);
    if (!conversation) return std::move(conversation).take_error();

    // Sent after the question is stored, so the page learns the title of a new conversation as
    // well as an existing one.
    emit_assistant_event(app, {request.request_id, ev::Conversation{request.conversation_id, conversation->title}});

    GuideSnapshot guide;
    // With no guide in the slot, the turn gets a default GuideSnapshot.
    if (auto slot = state.guide.lock()) guide = snapshot_guide(std::move(*slot));

    TurnContext turn{
        .app = app,
        .request_id = request.request_id,
        .ais = state.ais,
        .spots = state.spots,
        .map = request.context,
        .auth = auth,
        .guide = std::move(guide),
        .language = language,
        .conversation_id = request.conversation_id,
        .turn_id = std::move(turn_id),
        .history = std::move(conversation->history),
        .question = question,
        .cancel = cancel,
        .parts = {},
        .started = std::chrono::steady_clock::now(),
    };
    const TurnOutcome outcome = run_turn(turn);

    // Deregistered as soon as the turn returns, before the answer is built and stored.
    registration->finish();
    // Counted from turn.started, so the session check and the question's storage are not included.
    const std::uint64_t duration_ms = whole_milliseconds_since(turn.started);
    finish_thinking_part(turn.parts);
    mark_unfinished_tools(turn.parts.parts);

    ChatMessage answer;
    answer.id = request.assistant_message_id;
    // On failure this text is replaced by the turn's error.
    answer.text = answer_text(turn.parts.parts);
    answer.parts = parts_array(turn.parts.parts);

    if (const auto* failure = std::get_if<TurnFailure>(&outcome.result)) {
        // The billing event is sent only when the failure carries billing details; the feature
        // stays optional.
        if (failure->billing) {
            const std::optional<std::string_view> feature =
                failure->billing->feature ? std::optional<std::string_view>(*failure->billing->feature) : std::nullopt;
            emit_assistant_event(app, {request.request_id,
                                       ev::Billing{failure->billing->code, feature, outcome.fish_balance}});
        }
        answer.role = "error";
        answer.text = failure->error;
        answer.meta = error_meta(outcome, duration_ms);
        // The page gets the turn's error whether or not it could be stored
        // (it is not, in a conversation deleted meanwhile).
        (void)append_chat_message(state.chats, request.conversation_id, answer);
        return Error{failure->error};
    }

    const TurnSuccess& success = std::get<TurnSuccess>(outcome.result);
    answer.role = "assistant";
    answer.meta = answer_meta(outcome, success, duration_ms);
    // A failed append returns the store's error even though the turn itself succeeded.
    auto stored_answer = append_chat_message(state.chats, request.conversation_id, answer);
    if (!stored_answer) return std::move(stored_answer).take_error();

    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["conversationId"] = request.conversation_id;
    reply["title"] = conversation->title;
    // The reply carries the message as the store returned it, not the local copy.
    reply["message"] = chat_message_to_json(*stored_answer);
    return reply;
}

}  // namespace sondrel
