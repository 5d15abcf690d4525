// One call of the page: the command name, its JSON arguments and the
// responder that carries the single answer back to the page's pending
// promise. Answers and channel messages go through the calling window's
// outbox, so they keep their order with the events sent to that page.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "webview/page_outbox.hpp"

namespace sondrel::webview {

class App;

// The page a call came from: its window's outbox and the document number.
struct PageConnection {
    std::shared_ptr<PageOutbox> outbox;
    std::uint64_t page = 0;
};

// Sends the one answer of a call. Copies share the call: the first answer
// wins and later ones are ignored. When the last copy goes away without an
// answer (a task dropped on a path that forgot to answer) the call is
// rejected, so that the page's promise never waits for ever.
class Responder {
public:
    Responder() = default;
    Responder(PageConnection page, std::uint64_t call_id, std::string command);

    void resolve(const nlohmann::json& value) const;
    // An answer whose objects keep the order their keys were written in.
    void resolve_ordered(const nlohmann::ordered_json& value) const;
    void reject(const nlohmann::json& value) const;
    // For a call that ends the process (an update's restart): no answer is
    // sent, and none is sent for it when the last copy goes away.
    void leave_unanswered() const;
    bool answered() const;
    bool valid() const { return state_ != nullptr; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

struct Invocation {
    std::string command;
    // Normally an object of arguments keyed by their camelCase names.
    nlohmann::json payload;
    // The same arguments as the page wrote them, duplicate keys included;
    // empty when only the parsed payload is known.
    std::string args_text;
    Responder responder;
    std::string window_label;
    App* app = nullptr;
    PageConnection page;
};

// A per-call channel the page created (`new window.sondrel.Channel()`)
// and passed as an argument value. Messages reach its `onmessage`.
class Channel {
public:
    // Reads the channel reference found in an argument value; an error text
    // when the value is not one.
    static Result<Channel> from_json(const nlohmann::json& value, const PageConnection& page);

    // False when the page has gone (closed or navigated away).
    bool send(const nlohmann::json& message) const;
    // The same for a message whose objects keep the order their keys were
    // written in.
    bool send_ordered(const nlohmann::ordered_json& message) const;
    std::uint64_t id() const { return id_; }

private:
    Channel(PageConnection page, std::uint64_t id) : page_(std::move(page)), id_(id) {}
    PageConnection page_;
    std::uint64_t id_ = 0;
};

// The key under which the page's Channel object writes its id as JSON.
inline constexpr const char* kChannelKey = "__sondrelChannelId";

}  // namespace sondrel::webview
