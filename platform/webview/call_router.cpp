/*
 * Turns a page call into an Invocation and answers it. route_page_call sends "core:" and "plugin:"
 * names to answer_builtin and every other name to the application's invoke handler. answer_builtin
 * checks the capability list before it dispatches to the few built-ins carried out here. Answers
 * and refusals go through the Responder built from the page connection, the call id and the
 * command name.
 */
#include "webview/call_router.hpp"

#include <exception>
#include <string_view>

namespace sondrel::webview {

namespace {

std::string not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(why);
}

// Reads argument `key` of a built-in; an error text names what is wrong.
template <class T>
Result<T> builtin_arg(const Invocation& call, const char* key, const char* expected) {
    // A payload that is not an object and a payload that lacks the key get the same "missing
    // required key" text.
    if (!call.payload.is_object() || !call.payload.contains(key)) {
        return Error{invalid_args(key, call.command,
                                  "command " + call.command + " missing required key " + key)};
    }
    const nlohmann::json& value = call.payload.at(key);
    // For strings only a JSON string fits. For the unsigned type, an unsigned number or a
    // non-negative integer fits, so {"handler": -1} fails with "invalid args `handler` for command
    // `core:event|listen`: invalid type: number, expected an unsigned integer". A value of 1.5 or
    // "3" fails the same way.
    const bool fits = std::is_same_v<T, std::string>
                          ? value.is_string()
                          : value.is_number_unsigned() ||
                                (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    if (!fits) {
        return Error{invalid_args(key, call.command,
                                  "invalid type: " + std::string(value.type_name()) +
                                      ", expected " + expected)};
    }
    return value.get<T>();
}

void answer_status(const Invocation& call, const Status& status) {
    // A successful Status answers the page with null.
    if (status) {
        call.responder.resolve(nullptr);
    } else {
        call.responder.reject(status.error());
    }
}

void listen(Invocation& call, EventListeners& listeners) {
    auto event = builtin_arg<std::string>(call, "event", "a string");
    if (!event) return call.responder.reject(event.error());
    // The name is checked before the handler id is read, so a bad name is reported even when the
    // id is bad too.
    if (!is_valid_event_name(*event)) {
        return call.responder.reject(
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    auto handler = builtin_arg<std::uint64_t>(call, "handler", "an unsigned integer");
    if (!handler) return call.responder.reject(handler.error());
    // add appends without checking for duplicates. The page gets its own id back as the answer.
    listeners.add(*event, *handler);
    call.responder.resolve(*handler);
}

void unlisten(Invocation& call, EventListeners& listeners) {
    auto event = builtin_arg<std::string>(call, "event", "a string");
    if (!event) return call.responder.reject(event.error());
    auto handler = builtin_arg<std::uint64_t>(call, "eventId", "an unsigned integer");
    if (!handler) return call.responder.reject(handler.error());
    // Removing a pair that was never registered still resolves.
    listeners.remove(*event, *handler);
    call.responder.resolve(nullptr);
}

void toggle_maximize(Invocation& call, App& app) {
    std::string label = call.window_label;
    // Without a label, or with a null one, the calling window is toggled; a string label names
    // another window.
    if (call.payload.is_object() && call.payload.contains("label") &&
        !call.payload.at("label").is_null()) {
        auto given = builtin_arg<std::string>(call, "label", "a string");
        if (!given) return call.responder.reject(given.error());
        label = *given;
    }
    auto window = app.window(label);
    if (!window) return call.responder.reject("window not found");
    answer_status(call, window->toggle_maximize());
}

void answer_builtin(Invocation& call, const CallRoute& route) {
    // The grant is checked before any dispatch. A built-in that no capability lists gets "not
    // allowed by ACL", even when this layer does not implement it.
    if (!builtin_allowed(route.capabilities, call.command, call.window_label)) {
        return call.responder.reject("Command " + call.command + " not allowed by ACL");
    }
    if (call.command == "core:event|listen") return listen(call, route.listeners);
    if (call.command == "core:event|unlisten") return unlisten(call, route.listeners);
    if (call.command == "core:app|name") return call.responder.resolve(route.app.name());
    if (call.command == "core:app|version") return call.responder.resolve(route.app.version());
    if (call.command == "core:window|toggle_maximize") return toggle_maximize(call, route.app);
    // Granted, but not an operation this layer carries out.
    call.responder.reject(not_found(call.command));
}

}  // namespace

void route_page_call(PageCall call, const std::string& window_label, const PageConnection& page,
                     const CallRoute& route) {
    Invocation invocation;
    // The responder is built from call.command here, before the command is moved out on the next
    // line.
    invocation.responder = Responder(page, call.id, call.command);
    invocation.command = std::move(call.command);
    invocation.payload = std::move(call.payload);
    invocation.args_text = std::move(call.args_text);
    invocation.window_label = window_label;
    invocation.app = &route.app;
    invocation.page = page;

    // "plugin:" names take this path too, so they are answered only when granted and one of the
    // operations above.
    if (is_builtin_command(invocation.command)) {
        answer_builtin(invocation, route);
        return;
    }
    // Copies are taken first, so the not-found answer and the exception answer do not depend on
    // what the handler left in the invocation.
    const Responder responder = invocation.responder;
    const std::string command = invocation.command;
    try {
        // An empty handler counts as not handling the call.
        const bool handled = route.invoke_handler && route.invoke_handler(invocation);
        if (!handled) responder.reject(not_found(command));
    } catch (const std::exception& error) {
        // No exception crosses into the event loop; the call fails with it.
        responder.reject(std::string(error.what()));
    }
}

}  // namespace sondrel::webview
