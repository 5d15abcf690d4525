/*
 * Turns the text a page's bridge posts into a PageCall. nlohmann reads the id, command and
 * payload, and a small scanner finds the raw text of the args member so that duplicate keys stay
 * visible. The scanner only runs on text the parser accepted, so it skips strings and counts
 * brackets without checking syntax.
 */
#include "webview/page_call.hpp"

namespace sondrel::webview {

namespace {

// Index just past the JSON value starting at `pos` of text known to be
// valid JSON: strings are skipped with their escapes, brackets counted.
std::size_t value_end(std::string_view text, std::size_t pos) {
    int depth = 0;
    bool in_string = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (in_string) {
            if (c == '\\') {
                // Skips the character after a backslash, so an escaped quote does not end the
                // string.
                ++pos;
            } else if (c == '"') {
                in_string = false;
                if (depth == 0) return pos + 1;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return pos;  // the end of the enclosing object
            if (--depth == 0) return pos + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            // A top-level scalar ends at the first comma or blank: in "args":12,"x" the value 12
            // ends at the comma.
            return pos;
        }
    }
    return pos;
}

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
        ++pos;
    }
    return pos;
}

// The raw text of the last top-level member "args" of a valid JSON object.
std::optional<std::string_view> raw_args(std::string_view text) {
    std::optional<std::string_view> found;
    std::size_t pos = skip_blanks(text, 0);
    if (pos >= text.size() || text[pos] != '{') return std::nullopt;
    ++pos;
    for (;;) {
        pos = skip_blanks(text, pos);
        if (pos >= text.size() || text[pos] != '"') return found;
        const std::size_t key_end = value_end(text, pos);
        const std::string_view key = text.substr(pos, key_end - pos);
        pos = skip_blanks(text, key_end);
        if (pos >= text.size() || text[pos] != ':') return found;
        pos = skip_blanks(text, pos + 1);
        const std::size_t end = value_end(text, pos);
        // Keys are compared as raw text with their quotes, and a later "args" replaces an earlier
        // one: {"id":1,"cmd":"x","args":{"a":[1,2]}} yields {"a":[1,2]}.
        if (key == "\"args\"") found = text.substr(pos, end - pos);
        pos = skip_blanks(text, end);
        if (pos >= text.size() || text[pos] != ',') return found;
        ++pos;
    }
}

}  // namespace

std::optional<PageCall> parse_page_call(std::string_view text) {
    // With exceptions off, invalid text parses to a discarded value, which is not an object.
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto id = message.find("id");
    const auto command = message.find("cmd");
    // The id must be a non-negative integer; a negative or fractional id, or a cmd that is not a
    // string, drops the message.
    if (id == message.end() || !id->is_number_unsigned() || command == message.end() ||
        !command->is_string()) {
        return std::nullopt;
    }
    PageCall call;
    call.id = id->get<std::uint64_t>();
    call.command = command->get<std::string>();
    const auto args = message.find("args");
    // A missing args member becomes an empty object, and args_text then stays empty.
    call.payload = args == message.end() ? nlohmann::json::object() : std::move(*args);
    if (const auto raw = raw_args(text)) call.args_text = std::string(*raw);
    return call;
}

}  // namespace sondrel::webview
