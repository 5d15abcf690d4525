/*
 * Parses a page call's arguments once, when a CommandArgs is built, and then serves typed lookups
 * by key. Each required accessor goes through record, which refuses an absent key, runs the given
 * reader, and rewraps the reader's error with the key and the command name. Optional accessors go
 * through read_optional, which turns absence into none. The CommandArgs object keeps a reference
 * to the Invocation, so it must not outlive the call. read_desktop_api_call separately reads the
 * desktop_api record field by field.
 */
#include "lib/dispatch/command_args.hpp"

#include "json/json_parser.hpp"
#include "json/to_nlohmann.hpp"

namespace sondrel {

namespace {

// The page's own text is tried first, so the strict reader sees keys exactly as written, including
// a key given twice.
json::Value parse_arguments(const webview::Invocation& call) {
    if (!call.args_text.empty()) {
        if (auto parsed = json::parse_json(call.args_text)) return std::move(parsed).value();
    }
    // No text, or text the strict reader does not take (the framework's
    // reader is more lenient): the parsed payload, written anew.
    if (auto parsed = json::parse_json(call.payload.dump())) return std::move(parsed).value();
    // If even the re-dumped payload fails to parse, a default Value is returned instead of an
    // error, and the missing keys are reported by the accessors.
    return json::Value{};
}

Result<nlohmann::json> read_any_json(const json::Value& value, const json::ReadContext&) {
    return nlohmann::json(json::to_ordered_json(value));
}

// Reads each element with read_u32; the first element that fails fails the whole list.
Result<std::vector<std::uint32_t>> read_u32_list(const json::Value& value, const json::ReadContext& context) {
    return json::read_list(value, context, json::read_u32);
}

}  // namespace

CommandArgs::CommandArgs(const webview::Invocation& call) : call_(call), payload_(parse_arguments(call)) {}

const json::Value* CommandArgs::find(std::string_view key) const {
    // A payload that is not an object has no keys.
    return payload_.is_object() ? payload_.find(key) : nullptr;
}

// The result is wrapped again by refused. For key "to" on list_vessels it reads: "invalid args
// `to` for command `list_vessels`: command list_vessels missing required key to".
Error CommandArgs::missing(std::string_view key) const {
    return refused(key, "command " + call_.command + " missing required key " + std::string(key));
}

Error CommandArgs::refused(std::string_view key, std::string_view reason) const {
    return Error{"invalid args `" + std::string(key) + "` for command `" + call_.command + "`: " +
                 std::string(reason)};
}

Error CommandArgs::not_managed(std::string_view key) const {
    return Error{"state not managed for field `" + std::string(key) + "` on command `" + call_.command +
                 "`. You must call `.manage()` before using this command"};
}

// record only checks that the key is present, so a null value reaches the reader, and the reader
// decides whether null is refused.
template <class Read>
auto CommandArgs::required(std::string_view key, Read read) const -> Result<json::ReadValue<Read>> {
    return record(key, read);
}

// find may return nullptr here; read_optional is left to map both absence and null to none, and
// any other failure is wrapped with the key.
template <class Read>
auto CommandArgs::optional(std::string_view key, Read read) const
    -> Result<std::optional<json::ReadValue<Read>>> {
    auto value = json::read_optional(find(key), json::ReadContext{}, read);
    if (!value) return refused(key, value.error());
    return std::move(value).value();
}

Result<std::string> CommandArgs::text(std::string_view key) const { return required(key, json::read_string); }

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
    return optional(key, json::read_string);
}

Result<std::uint16_t> CommandArgs::port(std::string_view key) const { return required(key, json::read_u16); }

Result<std::vector<std::uint32_t>> CommandArgs::mmsi_list(std::string_view key) const {
    return required(key, read_u32_list);
}

Result<std::optional<std::uint32_t>> CommandArgs::optional_mmsi(std::string_view key) const {
    return optional(key, json::read_u32);
}

Result<std::int64_t> CommandArgs::spot_id(std::string_view key) const { return required(key, json::read_i64); }

Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
    return optional(key, json::read_f64);
}

// Checks only for presence itself. The value is converted to nlohmann JSON and bound to the
// calling page, and any refusal from from_json is wrapped with the key.
Result<webview::Channel> CommandArgs::channel(std::string_view key) const {
    const json::Value* value = find(key);
    if (value == nullptr) return missing(key);
    auto channel = webview::Channel::from_json(nlohmann::json(json::to_ordered_json(*value)), call_.page);
    if (!channel) return refused(key, channel.error());
    return std::move(channel).value();
}

// Because record rejects only a missing key, a null value passes as a JSON null.
Result<nlohmann::json> CommandArgs::json_value(std::string_view key) const { return required(key, read_any_json); }

Result<std::optional<nlohmann::json>> CommandArgs::optional_json_value(std::string_view key) const {
    return optional(key, read_any_json);
}

}  // namespace sondrel

namespace sondrel {

namespace {

// The order of the names must match the enum values, since each enum value is used as the index of
// its field. Reordering one list without the other swaps the fields that are read.
constexpr std::string_view kDesktopApiCallFields[] = {"url", "method", "body", "token", "acceptLanguage"};
enum DesktopApiCallField { kUrl, kMethod, kBody, kToken, kAcceptLanguage };

}  // namespace

Result<DesktopApiCall> read_desktop_api_call(const json::Value& value, const json::ReadContext& context) {
    const json::RecordShape shape{"DesktopApiCall", kDesktopApiCallFields, std::size(kDesktopApiCallFields)};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    DesktopApiCall call;
    // url is checked before method, so a call missing both is refused for url. Each of the two
    // must be present and must be a string.
    for (const auto& [field, target] : {std::pair{kUrl, &call.url}, std::pair{kMethod, &call.method}}) {
        auto present = fields->require(field);
        if (!present) return std::move(present).take_error();
        auto text = json::read_string(**present, context);
        if (!text) return std::move(text).take_error();
        *target = std::move(*text);
    }
    // An absent or null body leaves call.body at its default and is not stored as a JSON null.
    if (const json::Value* body = fields->get(kBody); body != nullptr && !body->is_null()) {
        call.body = json::to_ordered_json(*body);
    }
    // A token or acceptLanguage that is absent or null becomes none; any other value that is not a
    // string refuses the whole record.
    for (const auto& [field, target] :
         {std::pair{kToken, &call.token}, std::pair{kAcceptLanguage, &call.accept_language}}) {
        auto text = json::read_optional(fields->get(field), context, json::read_string);
        if (!text) return std::move(text).take_error();
        *target = std::move(*text);
    }
    return call;
}

}  // namespace sondrel
