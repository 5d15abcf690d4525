/*
 * Frames each model function call. run_tool_call reads the call item, closes the open thinking
 * part, adds a running tool part and sends tool_start, then dispatches by name through the given
 * table. On success it also forwards the body's artifact part and its artifact and map_action
 * events. The matching tool part is then marked ok or error with a chip summary, tool_end is sent,
 * and a function_call_output item goes back to the model carrying the compact JSON result or
 * {"error": …}. ToolFrameState lives across a turn's calls and holds the one-proposal rule, and
 * failure_summary picks between the raw error text and a localized per-tool title.
 */
#include "assistant/turn/tool_frame.hpp"

#include <algorithm>
#include <utility>

#include "assistant/context/clean_text.hpp"
#include "assistant/gateway/bounded_json.hpp"
#include "assistant/gateway/json_members.hpp"
#include "assistant/turn/tool_catalogue.hpp"
#include "sondrel_auth/localized_text.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {


// Length cap handed to clean_text when the error text itself becomes the chip summary.
constexpr std::size_t kMaxErrorSummaryChars = 200;

// One tool's failure title in the three UI languages; localized picks the one for the user's
// language.
struct FailureTitle {
    std::string_view tool;
    std::string_view vietnamese;
    std::string_view english;
    std::string_view thai;
};

// Per-tool titles searched by failure_title; a tool not listed here gets kDefaultTitle.
constexpr FailureTitle kFailureTitles[] = {
    {"get_own_vessel_position", "Không lấy được vị trí tàu mình", "Could not get the own-vessel position",
     "ดูตำแหน่งเรือของเราไม่ได้"},
    {"list_nearby_vessels", "Không tìm được tàu quanh đây", "Could not find nearby vessels", "ค้นหาเรือใกล้เคียงไม่ได้"},
    {"get_fishing_conditions", "Không tra được điều kiện ngư trường", "Could not check fishing conditions",
     "ตรวจสภาพแหล่งประมงไม่ได้"},
    {"get_zone_conditions", "Không đọc được dữ liệu vùng", "Could not read the zone data", "อ่านข้อมูลเขตไม่ได้"},
    {"list_fishing_zones", "Không đọc được danh sách vùng", "Could not read the saved zones",
     "อ่านรายการเขตที่บันทึกไว้ไม่ได้"},
    {"get_fishing_closures", "Không tra được vùng cấm khai thác", "Could not check fishing closures",
     "ตรวจเขตห้ามทำประมงไม่ได้"},
    {"app_guide", "Không đọc được sách hướng dẫn", "Could not read the user guide", "อ่านคู่มือไม่ได้"},
    {"save_fishing_spot", "Không lưu được ngư trường", "Could not save the fishing ground", "บันทึกแหล่งประมงไม่ได้"},
    {"update_fishing_spot", "Không cập nhật được ngư trường", "Could not update the fishing ground",
     "อัปเดตแหล่งประมงไม่ได้"},
    {"delete_fishing_spot", "Không xóa được ngư trường", "Could not delete the fishing ground", "ลบแหล่งประมงไม่ได้"},
    {"list_fishing_spots", "Không đọc được sổ ngư trường", "Could not read the fishing grounds",
     "อ่านรายการแหล่งประมงไม่ได้"},
    {"show_chart", "Không vẽ được biểu đồ", "Could not draw the chart", "สร้างกราฟไม่ได้"},
    {"show_map", "Không vẽ được bản đồ", "Could not draw the map", "สร้างแผนที่ไม่ได้"},
    {"show_on_map", "Không đưa được bản đồ tới điểm", "Could not move the map", "เลื่อนแผนที่ไม่ได้"},
    {"propose_map_view", "Không tạo được đề xuất", "Could not make the suggestion", "สร้างข้อเสนอไม่ได้"},
};

// Used only for the exact kOneProposalText refusal; any other proposal error gets the table's
// propose_map_view title.
constexpr FailureTitle kOneProposalTitle = {"propose_map_view", "Mỗi câu trả lời chỉ có một đề xuất",
                                            "One suggestion per answer", "หนึ่งคำตอบมีข้อเสนอได้รายการเดียว"};
constexpr FailureTitle kDefaultTitle = {"", "Không thực hiện được bước này", "This step could not be done",
                                        "ทำขั้นตอนนี้ไม่ได้"};
// Any tool whose requests the cancel cut short: nothing failed.
constexpr FailureTitle kStoppedTitle = {"", "Đã dừng", "Stopped", "หยุดแล้ว"};

// Picks the title in priority order: the stopped text wins for any tool, then the one-proposal
// refusal, then the tool's table entry, else the default. The loop does not break, so with a
// repeated name the last entry would win.
std::string failure_title(std::string_view tool, std::string_view error, UiLanguage language) {
    const FailureTitle* title = &kDefaultTitle;
    if (error == kToolStoppedText) {
        title = &kStoppedTitle;
    } else if (tool == kProposalTool && error == kOneProposalText) {
        title = &kOneProposalTitle;
    } else {
        for (const FailureTitle& entry : kFailureTitles) {
            if (entry.tool == tool) title = &entry;
        }
    }
    return localized(language, title->vietnamese, title->english, title->thai);
}

// Checks bytes, not characters: every byte of a UTF-8 multi-byte sequence has its high bit set and
// makes this false.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ToolRun ToolRun::failure(std::string text) {
    ToolRun run;
    run.error = std::move(text);
    return run;
}

ToolRun ToolRun::success(std::string summary, nlohmann::json result) {
    ToolRun run;
    run.summary = std::move(summary);
    run.result = std::move(result);
    return run;
}

ToolRun ToolRun::of(ToolResult result) {
    // A failed result keeps only its error text; a successful one is split into summary and
    // result, leaving the page-side fields empty.
    if (!result) return failure(std::move(result).take_error().text);
    return success(std::move(result->summary), std::move(result->result));
}

bool is_function_call(const nlohmann::json& item) {
    if (!item.is_object()) return false;
    const auto type = item.find("type");
    return type != item.end() && type->is_string() && type->get_ref<const std::string&>() == "function_call";
}

FunctionCall read_function_call(const nlohmann::json& item) {
    FunctionCall call;
    call.call_id = string_member(item, "call_id").value_or("");
    call.name = string_member(item, "name").value_or("");
    // Starts as an empty object so that missing, non-string or non-object arguments still leave
    // the body an object to read.
    call.input = nlohmann::json::object();
    const auto arguments = item.find("arguments");
    // Missing or non-string arguments are parsed as the text of an empty object.
    const std::string text = arguments != item.end() && arguments->is_string() ? arguments->get<std::string>() : "{}";
    nlohmann::json parsed = parse_bounded_json(text);
    if (parsed.is_object()) call.input = std::move(parsed);
    return call;
}

std::string failure_summary(std::string_view tool, std::string_view error, UiLanguage language) {
    // These calls always get a title rather than the error text: tools outside the catalogue, the
    // proposal and drawing tools, a blank error and a stopped call.
    const bool own_title = !is_catalogued_tool(tool) || tool == kProposalTool || tool == "show_map" ||
                           tool == "show_chart" || trim_white_space(error).empty() || error == kToolStoppedText;
    // Otherwise the error text is shown only to an English user, or when it holds non-ASCII bytes.
    // Example: list_fishing_spots failing with "timeout" shows "timeout" in English but the
    // table's Vietnamese title to a Vietnamese user.
    if (!own_title && (language == UiLanguage::english || !is_ascii(error))) {
        return clean_text(error, kMaxErrorSummaryChars);
    }
    return failure_title(tool, error, language);
}

nlohmann::json run_tool_call(ToolCallScope& scope, ToolFrameState& state, std::span<const ToolEntry> tools, const nlohmann::json& item) {
    const FunctionCall call = read_function_call(item);

    // The thinking part is closed first so the tool part follows it; the part and tool_start go
    // out before the body runs, so the chip is visible while the tool works.
    finish_thinking_part(scope.parts);
    scope.parts.parts.push_back(
        {{"type", "tool"}, {"id", call.call_id}, {"name", call.name}, {"input", call.input}, {"state", "running"}});
    scope.events.tool_start(call.call_id, call.name, call.input);

    ToolRun run;
    const auto entry = std::find_if(tools.begin(), tools.end(), [&](const ToolEntry& e) { return e.name == call.name; });
    // The proposal check comes before the lookup, so a second propose_map_view is refused without
    // running its body. proposal_shown is set only on success, so a failed proposal leaves room
    // for another.
    if (call.name == kProposalTool && state.proposal_shown) {
        run = ToolRun::failure(std::string(kOneProposalText));
    } else if (entry == tools.end()) {
        run = ToolRun::failure("unknown tool " + call.name);
    } else {
        run = entry->body(scope, call.input);
        // Cards and page events go out only for successful runs; a failed body's artifact fields
        // are dropped.
        if (!run.error) {
            if (call.name == kProposalTool) state.proposal_shown = true;
            if (run.artifact_part) add_artifact_part(scope.parts, std::move(*run.artifact_part));
            if (run.artifact_event) scope.events.artifact(*run.artifact_event);
            if (run.map_action_event) scope.events.map_action(*run.map_action_event);
        }
    }

    const bool ok = !run.error.has_value();
    // Errors reach the model as {"error": text}, with the text unchanged.
    const std::string output = compact_json(ok ? run.result : nlohmann::json{{"error", *run.error}});
    const std::string summary = ok ? run.summary : failure_summary(call.name, *run.error, scope.language);

    std::vector<nlohmann::json>& parts = scope.parts.parts;
    // Searches from the newest part back for the one whose id is this call_id, so with a repeated
    // or empty call_id only the latest matching part is updated.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!part->is_object()) continue;
        const auto id = part->find("id");
        if (id == part->end() || !id->is_string() || id->get_ref<const std::string&>() != call.call_id) continue;
        (*part)["state"] = ok ? "ok" : "error";
        (*part)["summary"] = summary;
        break;
    }
    // Sent after the part is updated, carrying the same summary that the stored part holds.
    scope.events.tool_end(call.call_id, call.name, ok, summary);
    return {{"type", "function_call_output"}, {"call_id", call.call_id}, {"output", output}};
}

}  // namespace sondrel
