/*
 * Makes authenticated requests to the data server and turns each reply into a DataAnswer. The
 * answer is failed with a localized message, no_data, or data. fetch_data_api builds the target
 * from the path and form-encoded query pairs, maps reply states and HTTP statuses, and unwraps a
 * lone "result" envelope. The layer-stats, habitat-stats and point-summary helpers only assemble
 * their query pairs in a set order and pass them to it. fetch_point_summary also turns its answer
 * into a Result for the tools.
 */
#include "assistant/tools/data_api.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "assistant/tools/tool_result.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "sondrel_auth/session.hpp"

namespace sondrel {
namespace {

// Letters, digits and * - . _ are sent as they are; every other byte is encoded.
bool is_kept_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

std::string signed_out_text(UiLanguage language) {
    return localized(language, "Đăng nhập tài khoản Sondrel để dùng Trợ lý AI.",
                     "Sign in to your Sondrel account to use the AI Assistant.",
                     "เข้าสู่ระบบบัญชี Sondrel เพื่อใช้ผู้ช่วย AI");
}

std::optional<std::string> error_code(const nlohmann::json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto found = body.find("errorCode");
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// Works byte by byte with application/x-www-form-urlencoded rules. A space becomes '+', and other
// bytes become %XX in upper-case hex, so "," gives "%2C" and the two UTF-8 bytes of "é" give
// "%C3%A9". The reserve covers the worst case of three characters per byte.
std::string form_urlencode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (is_kept_byte(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Fixed notation with exactly `decimals` digits: fixed_decimals(105.5, 4) gives "105.5000" and
// fixed_decimals(12.6, 0) gives "13". If to_chars reports an error, the text is "NaN".
std::string fixed_decimals(double value, int decimals) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc{}) return "NaN";
    return std::string(buffer, written.ptr);
}

DataAnswer fetch_data_api(const DataApiContext& context, std::string_view method, std::string_view path,
                          const QueryPairs& query, const std::optional<nlohmann::json>& body,
                          std::chrono::seconds time_limit) {
    // The path is used as given; only the query keys and values are encoded, the first after '?'
    // and the rest after '&'.
    std::string target(path);
    for (std::size_t i = 0; i < query.size(); ++i) {
        target += i == 0 ? '?' : '&';
        target += form_urlencode(query[i].first);
        target += '=';
        target += form_urlencode(query[i].second);
    }
    const AuthedReply reply = authed_request(context.auth, method, target, body, time_limit, context.stop_when);
    // Signed-out, stopped and unreachable replies fail before any HTTP status is read.
    switch (reply.state) {
        case AuthedReply::State::signed_out: return DataAnswer::failed(signed_out_text(context.language));
        case AuthedReply::State::stopped: return DataAnswer::failed(std::string(kToolStoppedText));
        case AuthedReply::State::unreachable:
            return DataAnswer::failed(localized(context.language, "Không kết nối được máy chủ dữ liệu Sondrel",
                                                "Cannot reach the Sondrel data server",
                                                "เชื่อมต่อเซิร์ฟเวอร์ข้อมูล Sondrel ไม่ได้"));
        case AuthedReply::State::reply: break;
    }
    const std::uint16_t status = reply.reply.status;
    const nlohmann::json& answer = reply.reply.body;
    // 401 asks the user to sign in and 404 means no data. A 402 or 403 gets a specific message
    // only for the two known error codes; any other non-2xx becomes e.g. "Sondrel API 503".
    if (status < 200 || status > 299) {
        if (status == 401) return DataAnswer::failed(signed_out_text(context.language));
        if (status == 404) return DataAnswer::no_data();
        if (status == 402 || status == 403) {
            const std::optional<std::string> code = error_code(answer);
            if (code == "fish_insufficient") {
                return DataAnswer::failed(localized(context.language, "Đã hết cá nên không đọc được dữ liệu này.",
                                                    "Out of fish: this data cannot be read.",
                                                    "ปลาหมดแล้ว จึงอ่านข้อมูลนี้ไม่ได้"));
            }
            if (code == "plan_feature_required") {
                return DataAnswer::failed(localized(context.language, "Gói hiện tại không có dữ liệu này.",
                                                    "The current plan does not include this data.",
                                                    "แพ็กเกจปัจจุบันไม่รวมข้อมูลนี้"));
            }
        }
        return DataAnswer::failed("Sondrel API " + std::to_string(status));
    }
    // A 2xx reply with a null body still fails, because nothing can be read from it.
    if (answer.is_null()) return DataAnswer::failed("unreadable Sondrel data");
    // Only an object whose single member is "result" is unwrapped, and a null result becomes
    // no_data. {"result": x, "n": 1} is returned whole.
    if (answer.is_object() && answer.size() == 1 && answer.contains("result")) {
        const nlohmann::json& result = answer["result"];
        if (result.is_null()) return DataAnswer::no_data();
        return DataAnswer::data(result);
    }
    return DataAnswer::data(answer);
}

DataAnswer fetch_layer_stats(const DataApiContext& context, std::string_view layer_id,
                             const std::array<double, 4>& box, const std::optional<std::string>& date) {
    QueryPairs query;
    query.emplace_back("bbox", fixed_decimals(box[0], 4) + "," + fixed_decimals(box[1], 4) + "," +
                                   fixed_decimals(box[2], 4) + "," + fixed_decimals(box[3], 4));
    if (date) query.emplace_back("time", *date);
    std::string path = "/api/ocean/";
    path += layer_id;
    path += "/stats";
    return fetch_data_api(context, "GET", path, query, std::nullopt, kLayerStatsLimit);
}

DataAnswer fetch_habitat_stats(const DataApiContext& context, std::string_view species_id,
                               const std::array<double, 4>& box, const std::optional<std::string>& date) {
    return fetch_layer_stats(context, "fish-habitat-" + std::string(species_id), box, date);
}

// lat and lon are sent with 5 decimals, and the "time" key carries the date.
Result<nlohmann::json> fetch_point_summary(const DataApiContext& context, double lat, double lon,
                                           const std::vector<std::string>& species_ids,
                                           const std::optional<std::string>& date, bool include_environment,
                                           std::optional<double> max_nearby_km) {
    QueryPairs query;
    query.emplace_back("lat", fixed_decimals(lat, 5));
    query.emplace_back("lon", fixed_decimals(lon, 5));
    query.emplace_back("language", std::string(ui_language_code(context.language)));
    query.emplace_back("includeEnvironment", include_environment ? "true" : "false");
    if (date) query.emplace_back("time", *date);
    if (!species_ids.empty()) {
        std::string joined;
        // Species ids are joined by commas, e.g. ["a", "b"] gives "a,b", sent as "a%2Cb".
        for (std::size_t i = 0; i < species_ids.size(); ++i) {
            if (i > 0) joined += ',';
            joined += species_ids[i];
        }
        query.emplace_back("speciesIds", std::move(joined));
    }
    // The distance is rounded to whole kilometres, half away from zero: 12.5 gives "13".
    if (max_nearby_km) query.emplace_back("maxNearbyKm", fixed_decimals(std::round(*max_nearby_km), 0));
    DataAnswer answer =
        fetch_data_api(context, "GET", "/api/sondrel/species/point-summary", query, std::nullopt, kPointSummaryLimit);
    // no_data becomes an error, so the conditions tool fails with "Sondrel API 404" instead of
    // building an empty result.
    switch (answer.kind) {
        case DataAnswer::Kind::data: return std::move(answer.value);
        case DataAnswer::Kind::no_data: return Error{"Sondrel API 404"};
        case DataAnswer::Kind::failed: break;
    }
    return Error{std::move(answer.message)};
}

}  // namespace sondrel
