// Reading the arguments of one page call, by key and in the order a command
// asks for them. The arguments are read from the text the page wrote, by the
// strict reader, so a record with a key given twice is refused as its reader
// says. Every refusal comes back as the text the page is answered with:
// "invalid args `{key}` for command `{command}`: {reason}" for an argument,
// the "state not managed" text for a managed state not registered yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core_api/desktop_api.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"
#include "webview/app.hpp"
#include "webview/invocation.hpp"

namespace sondrel {

class CommandArgs {
public:
    explicit CommandArgs(const webview::Invocation& call);

    // A string; refused when absent or null.
    Result<std::string> text(std::string_view key) const;
    // A string, or none when absent or null.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    // A whole number 0 to 65535.
    Result<std::uint16_t> port(std::string_view key) const;
    // An array of whole numbers 0 to 4,294,967,295, empty allowed.
    Result<std::vector<std::uint32_t>> mmsi_list(std::string_view key) const;
    // A whole number 0 to 4,294,967,295, or none when absent or null.
    Result<std::optional<std::uint32_t>> optional_mmsi(std::string_view key) const;
    // A whole number in the signed 64-bit range.
    Result<std::int64_t> spot_id(std::string_view key) const;
    // Any number, or none when absent or null.
    Result<std::optional<double>> optional_number(std::string_view key) const;
    // The page's per-call channel (`new sondrel.Channel()`); refused when
    // absent or null.
    Result<webview::Channel> channel(std::string_view key) const;
    // Any JSON value, null included; refused only when absent.
    Result<nlohmann::json> json_value(std::string_view key) const;
    // Any JSON value, or none when absent or null.
    Result<std::optional<nlohmann::json>> optional_json_value(std::string_view key) const;

    // A record read by `read` (value, context) -> Result<T>.
    template <class Read>
    auto record(std::string_view key, Read read) const -> Result<json::ReadValue<Read>> {
        const json::Value* value = find(key);
        if (value == nullptr) return missing(key);
        auto read_value = read(*value, json::ReadContext{});
        if (!read_value) return refused(key, read_value.error());
        return std::move(read_value).value();
    }

    // The managed state of type T, found by its type.
    template <class T>
    Result<std::shared_ptr<T>> state(std::string_view key) const {
        std::shared_ptr<T> value = call_.app != nullptr ? call_.app->state<T>() : nullptr;
        if (!value) return not_managed(key);
        return value;
    }

private:
    const json::Value* find(std::string_view key) const;
    Error missing(std::string_view key) const;
    Error refused(std::string_view key, std::string_view reason) const;
    Error not_managed(std::string_view key) const;
    template <class Read>
    auto required(std::string_view key, Read read) const -> Result<json::ReadValue<Read>>;
    template <class Read>
    auto optional(std::string_view key, Read read) const -> Result<std::optional<json::ReadValue<Read>>>;

    const webview::Invocation& call_;
    json::Value payload_;
};

// The argument "call" of desktop_api: an object with `url` and `method`
// (texts), `body` (any JSON value), `token` and `acceptLanguage` (texts),
// the last three optional with null as none; or an array of the five.
Result<DesktopApiCall> read_desktop_api_call(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
