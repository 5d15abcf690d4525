// Feeds arbitrary bytes to the strict JSON reader: it must never crash, and
// whatever it accepts must come back unchanged through its compact text.
// Accepted documents then go through the record readers, a small probe
// record and the chat panel's question (the largest record the page sends).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assistant/request/chat_request.hpp"
#include "json/json_parser.hpp"
#include "json/record_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sondrel::json;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_json(text);
    if (!parsed) return 0;
    const std::string compact = to_compact_text(*parsed);
    auto again = parse_json(compact);
    if (!again || to_compact_text(*again) != compact) std::abort();

    constexpr std::string_view fields[] = {"name", "lat", "rating"};
    const RecordShape shape{"Probe", fields, 1};
    const ReadContext context{.with_positions = true};
    if (auto record = read_record(*parsed, shape, context)) {
        if (const Value* v = record->get(2)) (void)read_u8(*v, context);
        if (const Value* v = record->get(1)) (void)read_f64(*v, context);
        if (const Value* v = record->get(0)) (void)read_list(*v, context, read_string);
    }
    (void)sondrel::read_chat_request(*parsed, context);
    return 0;
}
