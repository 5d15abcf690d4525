/*
 * Builds the answers and channel messages a command sends back to its calling page, and posts them
 * to that page's outbox. Copies of a Responder share one State: the first resolve or reject marks
 * it answered. If no answer was ever sent, the State's destructor rejects the call. Channel pairs
 * the page connection with a channel id read from an argument value.
 */
#include "webview/invocation.hpp"

#include <utility>

namespace sondrel::webview {

namespace {

nlohmann::json answer_message(std::uint64_t call_id, bool ok, const nlohmann::json& value) {
    return nlohmann::json{{"kind", "answer"}, {"id", call_id}, {"ok", ok}, {"value", value}};
}

}  // namespace

struct Responder::State {
    PageConnection page;
    std::uint64_t call_id = 0;
    std::string command;
    std::atomic<bool> answered{false};

    void send(bool ok, const nlohmann::json& value) {
        // exchange lets the first answer win even when copies answer from different threads, and
        // the call counts as answered even when there is no outbox.
        if (answered.exchange(true)) return;
        if (page.outbox) page.outbox->post(page.page, answer_message(call_id, ok, value));
    }

    // The text is written with its keys in the order id, kind, ok, value, which is the order
    // json's sorted objects dump in, so both paths give the same layout.
    void send_text(bool ok, const std::string& value_text) {
        if (answered.exchange(true)) return;
        if (!page.outbox) return;
        // The answer message of answer_message, with the value's text put in
        // as it is.
        page.outbox->post_text(page.page, "{\"id\":" + std::to_string(call_id) +
                                              ",\"kind\":\"answer\",\"ok\":" + (ok ? "true" : "false") +
                                              ",\"value\":" + value_text + "}");
    }

    ~State() {
        // leave_unanswered sets answered, so a call that ends the process is skipped here.
        if (!answered.load()) {
            send(false, nlohmann::json("command " + command + " ended without an answer"));
        }
    }
};

Responder::Responder(PageConnection page, std::uint64_t call_id, std::string command)
    : state_(std::make_shared<State>()) {
    state_->page = std::move(page);
    state_->call_id = call_id;
    state_->command = std::move(command);
}

void Responder::resolve(const nlohmann::json& value) const {
    if (state_) state_->send(true, value);
}

void Responder::resolve_ordered(const nlohmann::ordered_json& value) const {
    if (state_) state_->send_text(true, message_text(value));
}

void Responder::reject(const nlohmann::json& value) const {
    if (state_) state_->send(false, value);
}

void Responder::leave_unanswered() const {
    if (state_) state_->answered.store(true);
}

bool Responder::answered() const { return state_ && state_->answered.load(); }

Result<Channel> Channel::from_json(const nlohmann::json& value, const PageConnection& page) {
    if (value.is_object()) {
        const auto found = value.find(kChannelKey);
        // Accepts an unsigned or non-negative signed integer: {"__sondrelChannelId": 3} gives
        // channel 3, while -1, 2.5 or a missing key give the error.
        const bool whole = found != value.end() &&
                           (found->is_number_unsigned() ||
                            (found->is_number_integer() && found->get<std::int64_t>() >= 0));
        if (whole) {
            return Channel(page, found->get<std::uint64_t>());
        }
    }
    return Error{"invalid type: " + std::string(value.type_name()) + ", expected a channel"};
}

bool Channel::send(const nlohmann::json& message) const {
    if (!page_.outbox) return false;
    return page_.outbox->post(
        page_.page, nlohmann::json{{"kind", "channel"}, {"id", id_}, {"message", message}});
}

bool Channel::send_ordered(const nlohmann::ordered_json& message) const {
    if (!page_.outbox) return false;
    // The message of send(), with the message's text put in as it is.
    return page_.outbox->post_text(page_.page, "{\"id\":" + std::to_string(id_) + ",\"kind\":\"channel\",\"message\":" +
                                                   message_text(message) + "}");
}

}  // namespace sondrel::webview
