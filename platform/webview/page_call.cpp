#include "webview/page_call.hpp"

namespace sondrel::webview {

std::optional<PageCall> parse_page_call(std::string_view text) {
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto id = message.find("id");
    const auto command = message.find("cmd");
    if (id == message.end() || !id->is_number_unsigned() || command == message.end() ||
        !command->is_string()) {
        return std::nullopt;
    }
    PageCall call;
    call.id = id->get<std::uint64_t>();
    call.command = command->get<std::string>();
    const auto args = message.find("args");
    call.payload = args == message.end() ? nlohmann::json::object() : std::move(*args);
    return call;
}

}  // namespace sondrel::webview
