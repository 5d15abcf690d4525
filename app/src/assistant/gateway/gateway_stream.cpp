/*
 * Reads one gateway answer as the HTTP layer pushes it in. on_head records the status and the fish
 * headers, on_piece either gathers a capped error body or cuts the success body into events and
 * handles each JSON object among them, and finish turns what was gathered into a GatewayResult.
 * All of it fills the one call_ record (fish values, output items, usage, model, stop reason), and
 * result_, once set by an ending event or a cancel, wins over anything later. The calls must come
 * in that order: head, pieces, then finish once the transfer is over.
 */
#include "assistant/gateway/gateway_stream.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "assistant/gateway/bounded_json.hpp"
#include "assistant/gateway/gateway_error_text.hpp"
#include "assistant/gateway/gateway_readers.hpp"
#include "assistant/gateway/json_members.hpp"
#include "sondrel_auth/json_string_at.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {


// Only spaces and tabs are stripped; the header check below has already refused every other
// control byte.
std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A decimal number with an optional sign, the whole text; from_chars takes
// no "+", so it is stepped over here.
std::optional<double> parse_decimal(std::string_view text) {
    // A second sign after the "+" is refused here, since from_chars would take "-2" and so accept
    // "+-2".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    // A lone "+" ends here as empty text.
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used and the value finite: "12abc" is refused, as are "inf" and
    // "nan", which from_chars reads, and "1e999", which it reports out of range.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string connection_lost_text(UiLanguage language, std::string_view detail) {
    return localized(language, "Mất kết nối khi nhận trả lời từ Trợ lý AI:",
                     "Connection lost while receiving the AI Assistant's answer:",
                     "การเชื่อมต่อหลุดระหว่างรับคำตอบจากผู้ช่วย AI:") +
           " " + std::string(detail);
}

}  // namespace

// Absent, unreadable or non-numeric headers all give nothing, so the caller cannot tell them
// apart.
std::optional<double> header_number(const http::ResponseHead& head, std::string_view name) {
    const std::string* value = head.find_header(name);
    if (value == nullptr) return std::nullopt;
    for (const char c : *value) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte outside printable ASCII other than a tab refuses the whole value; " 12.5\t"
        // passes and gives 12.5.
        if (byte != '\t' && (byte < 32 || byte > 126)) return std::nullopt;
    }
    return parse_decimal(trim_ascii(*value));
}

std::optional<double> json_fish_number(const nlohmann::json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) return number;
        return std::nullopt;
    }
    // A string is trimmed of white space first, so " 3 " gives 3; any other JSON kind gives
    // nothing.
    if (value.is_string()) return parse_decimal(trim_white_space(value.get_ref<const std::string&>()));
    return std::nullopt;
}

GatewayResult finish_gateway_call(GatewayCall call, bool cancelled) {
    GatewayResult result;
    result.fish_charged = call.fish_charged;
    result.fish_balance = call.fish_balance;
    // A response's own output list, when one was read, wins over the items gathered from
    // output_item events.
    if (call.output) {
        result.output_items = std::move(*call.output);
    } else {
        // Sorted by output_index; the sort is stable, so items arriving with indices 2, 0, 2 end
        // as 0, the first 2, the second 2.
        std::stable_sort(call.items.begin(), call.items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        result.output_items.reserve(call.items.size());
        for (auto& [index, item] : call.items) result.output_items.push_back(std::move(item));
    }
    result.stop_reason = std::move(call.stop_reason);
    result.model = std::move(call.model);
    result.usage = call.usage;
    result.cancelled = cancelled;
    return result;
}

// A failure keeps the fish values and billing info but drops items, stop reason, model and usage.
GatewayResult fail_gateway_call(GatewayCall call, std::string text) {
    GatewayResult result;
    result.fish_charged = call.fish_charged;
    result.fish_balance = call.fish_balance;
    result.failure = GatewayFailure{std::move(text), std::move(call.billing)};
    return result;
}

GatewayStreamReader::GatewayStreamReader(StreamTurn turn, std::size_t max_event_bytes)
    : turn_(turn), cutter_(max_event_bytes) {
    // The call record carries the turn's language for the readers that fill it.
    call_.language = turn.language;
}

bool GatewayStreamReader::cancelled() const {
    return turn_.cancel.cancelled();
}

bool GatewayStreamReader::on_head(const http::ResponseHead& head) {
    status_ = head.status;
    // Fish headers are read whatever the status, so an error answer still reports its charge and
    // balance.
    call_.fish_charged = header_number(head, "x-fish-charged");
    call_.fish_balance = header_number(head, "x-fish-balance");
    success_ = status_ >= 200 && status_ <= 299;
    // Only a success is given up on for the cancel here; an error answer is read on so its text
    // can be built.
    if (success_ && cancelled()) {
        result_ = finish_gateway_call(std::move(call_), true);
        return false;
    }
    return true;
}

bool GatewayStreamReader::on_piece(std::string_view piece) {
    // A result already reached refuses every later piece, so the HTTP layer stops the transfer.
    if (result_) return false;
    if (!success_) {
        // error_body_ never grows past the cap, so room cannot underflow.
        const std::size_t room = kMaxGatewayErrorBody - error_body_.size();
        error_body_.append(piece.substr(0, room));
        // Asks for more only while the whole piece fit under the cap: with 10 bytes of room left
        // and a 10-byte piece, the piece is kept and reading stops, and finish then sees the body
        // as capped.
        return piece.size() < room;
    }
    cutter_.append(piece);
    while (std::optional<StreamEvent> event = cutter_.next()) {
        // Events without data are skipped, and so is any payload that is not a JSON object.
        if (!event->data) continue;
        const nlohmann::json root = parse_bounded_json(*event->data);
        if (!root.is_object()) continue;
        handle_event(root);
        // An ending event stops at once; events still buffered in the cutter are never handled.
        if (result_) return false;
    }
    // The cancel is looked at only after every complete event of this piece was handled, so
    // nothing that already arrived is lost.
    if (cancelled()) {
        result_ = finish_gateway_call(std::move(call_), true);
        return false;
    }
    return true;
}

// A value that is missing or not a finite number leaves the one already held, from a header or an
// earlier event.
void GatewayStreamReader::take_fish(const nlohmann::json& candidate) {
    if (const nlohmann::json* charged = member(candidate, "fish_charged")) {
        if (std::optional<double> value = json_fish_number(*charged)) call_.fish_charged = value;
    }
    if (const nlohmann::json* balance = member(candidate, "fish_balance")) {
        if (std::optional<double> value = json_fish_number(*balance)) call_.fish_balance = value;
    }
}

void GatewayStreamReader::handle_event(const nlohmann::json& root) {
    const nlohmann::json* type_value = member(root, "type");
    // An event with no string type is matched by no branch below, though its top-level fish values
    // are still taken.
    const std::string type = type_value != nullptr && type_value->is_string() ? type_value->get<std::string>() : "";

    take_fish(root);
    const nlohmann::json* response = member(root, "response");
    // A "fish" event may carry its values inside any object member, so each is searched.
    if (type == "fish") {
        for (const auto& [key, value] : root.items()) {
            if (value.is_object()) take_fish(value);
        }
    } else if (type == "response.completed" || type == "response.incomplete" || type == "response.failed") {
        if (response != nullptr && response->is_object()) take_fish(*response);
    }

    if (type == "response.output_text.delta" || type == "response.reasoning_summary_text.delta") {
        const nlohmann::json* delta_value = member(root, "delta");
        // Not a conditional expression: its two sides would meet in a
        // temporary string that dies before the view is read.
        std::string_view delta;
        // A missing or non-string delta stays an empty view; the parts then stay unchanged, but
        // the page is still called with it.
        if (delta_value != nullptr && delta_value->is_string()) delta = delta_value->get_ref<const std::string&>();
        if (type == "response.output_text.delta") {
            append_delta(turn_.parts, "text", delta);
            turn_.events.text_delta(delta);
        } else {
            append_delta(turn_.parts, "thinking", delta);
            turn_.events.thinking_delta(delta);
        }
    } else if (type == "response.output_item.done") {
        const nlohmann::json* item = member(root, "item");
        if (item == nullptr || !item->is_object()) return;
        const nlohmann::json* index_value = member(root, "output_index");
        // An item without a usable index takes the count of items so far: a third item with no
        // index gets 2. Float and negative indices fall back the same way.
        std::uint64_t index = call_.items.size();
        if (index_value != nullptr && index_value->is_number_integer() && !index_value->is_number_float()) {
            if (index_value->is_number_unsigned()) {
                index = index_value->get<std::uint64_t>();
            } else if (index_value->get<std::int64_t>() >= 0) {
                index = static_cast<std::uint64_t>(index_value->get<std::int64_t>());
            }
        }
        call_.items.emplace_back(index, *item);
    } else if (type == "response.created" || type == "response.in_progress") {
        // Progress events give usage only when they carry a response.
        if (response != nullptr) read_gateway_usage(call_, *response);
    } else if (type == "response.completed" || type == "response.incomplete") {
        // An ending event reads usage even without a response, from an empty value.
        read_gateway_usage(call_, response != nullptr ? *response : nlohmann::json());
        if (type == "response.completed") {
            call_.stop_reason = "completed";
        } else {
            const nlohmann::json* details = response != nullptr ? member(*response, "incomplete_details") : nullptr;
            const nlohmann::json* reason = details != nullptr ? member(*details, "reason") : nullptr;
            // An incomplete response without a string reason gets the stop reason "incomplete".
            call_.stop_reason = reason != nullptr && reason->is_string() ? reason->get<std::string>() : "incomplete";
        }
        result_ = finish_gateway_call(std::move(call_), false);
    } else if (type == "error" || type == "response.failed") {
        const bool plain = type == "error";
        const nlohmann::json* error = plain ? member(root, "error")
                                  : (response != nullptr ? member(*response, "error") : nullptr);
        std::optional<std::string> text;
        // A billing refusal's text comes first; only when there is none are the error's code and
        // message made into the text.
        if (error != nullptr) text = billing_error_text(call_, *error);
        if (!text) {
            text = gateway_error_text(
                string_at(root, plain ? "/error/code" : "/response/error/code").value_or(""),
                string_at(root, plain ? "/error/message" : "/response/error/message").value_or(""), turn_.language);
        }
        result_ = fail_gateway_call(std::move(call_), std::move(*text));
    }
}

GatewayResult GatewayStreamReader::finish(const std::optional<http::Failure>& failure) {
    // A result reached during reading wins over the way the transfer ended.
    if (result_) return std::move(*result_);
    // A transfer given up for the cancel (or cut while it came) ends as the
    // cancel, with what it had received.
    if (failure && cancelled()) return finish_gateway_call(std::move(call_), true);
    if (success_) {
        // A success that broke off without a cancel fails with the connection-lost text, keeping
        // the fish values.
        if (failure) return fail_gateway_call(std::move(call_), connection_lost_text(turn_.language, failure->text));
        return finish_gateway_call(std::move(call_), false);
    }
    // A body that broke off counts as empty; one stopped at the size limit
    // is read as far as it came.
    const bool capped = error_body_.size() >= kMaxGatewayErrorBody;
    // utf8_lossy is needed because the cap may cut a multi-byte character in two.
    const std::string body = failure && !capped ? std::string() : utf8_lossy(error_body_);
    std::string text = gateway_http_error(status_, body, turn_.language);
    const nlohmann::json parsed = parse_bounded_json(body);
    // The billing code is read from the same body the error text was built from.
    call_.billing = read_billing_code(parsed);
    // A finite value in the body replaces the header's.
    const auto body_number = [&](const char* key, std::optional<double>& field) {
        if (const nlohmann::json* value = field_or_detail(parsed, key)) {
            if (std::optional<double> number = json_fish_number(*value)) field = number;
        }
    };
    body_number("fish_charged", call_.fish_charged);
    body_number("fish_balance", call_.fish_balance);
    return fail_gateway_call(std::move(call_), std::move(text));
}

}  // namespace sondrel
