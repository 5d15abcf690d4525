/*
 * Reads gateway JSON only after a cheap depth check, since nlohmann's parser is recursive, and
 * writes JSON compactly without throwing on bad UTF-8.
 */
#include "assistant/gateway/bounded_json.hpp"

#include "json/json_parser.hpp"

namespace sondrel {

namespace {

// Counts the brackets outside strings; no parsing, one pass.
bool nested_too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // A backslash inside a string skips the byte after it, so an escaped quote such as
                // \" does not end the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Gives up as soon as the depth passes the limit; brackets inside strings never count.
            if (++depth > json::kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

nlohmann::json parse_bounded_json(std::string_view text) {
    if (nested_too_deep(text)) return nullptr;
    // With exceptions turned off, bad text yields a discarded value instead of throwing.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return nullptr;
    return value;
}

std::string compact_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sondrel
