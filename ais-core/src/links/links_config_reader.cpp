/*
 * Turns a parsed JSON value into a LinksConfig, or the first error found. parse_links_config_text
 * parses the text and hands the document to read_links_config, which reads the record's fields
 * onto a default configuration. The sources key goes through read_source_list and
 * read_manual_source, and each source's kind goes through read_link_kind. The field tables give
 * each key its position, so the object form and the array form are read against the same order.
 */
#include "links/links_config_reader.hpp"

#include <array>

#include "json/field_readers.hpp"
#include "json/json_parser.hpp"

namespace sondrel::links {
namespace {

using json::ReadContext;
using json::RecordFields;
using json::Value;

// Key names in field order; the position of each name is its ConfigField value, so this list and
// the enum below must change together.
constexpr std::string_view kConfigFields[] = {"autoConnect", "autoUdp",  "udpPorts",
                                              "autoSerial",  "serialBauds", "autoNetwork",
                                              "tcpPorts",    "extraHosts", "sources"};
enum ConfigField { kAutoConnect, kAutoUdp, kUdpPorts, kAutoSerial, kSerialBauds, kAutoNetwork, kTcpPorts,
                   kExtraHosts, kSources };

// Same pairing for a manual source: each name's position is its SourceField value, in the order of
// the ManualSource fields.
constexpr std::string_view kSourceFields[] = {"id", "kind", "enabled", "host", "port", "path", "baud", "label"};
enum SourceField { kId, kKind, kEnabled, kHost, kPort, kPath, kBaud, kLabel };

// The accepted kind names in LinkKind order, passed to unknown_variant together with the
// unrecognised name.
constexpr std::array<std::string_view, 4> kKindNames{"udp", "tcp", "serial", "gpsd"};

Result<std::vector<std::uint16_t>> read_port_list(const Value& value, const ReadContext& context) {
    return json::read_list(value, context, json::read_u16);
}

Result<std::vector<std::uint32_t>> read_baud_list(const Value& value, const ReadContext& context) {
    return json::read_list(value, context, json::read_u32);
}

Result<std::vector<std::string>> read_text_list(const Value& value, const ReadContext& context) {
    return json::read_list(value, context, json::read_string);
}

Result<ManualSource> read_manual_source(const Value& value, const ReadContext& context) {
    // The array form needs at least the id and the kind; the id may be left
    // out of an object, so a shorter array is "invalid length 1".
    const json::RecordShape shape{"ManualSource", kSourceFields, 2, 1};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    ManualSource source;
    // The kind is required and read first, so a source without a valid kind fails before any other
    // field's value is read.
    auto kind_value = fields->require(kKind);
    if (!kind_value) return std::move(kind_value).take_error();
    auto kind = read_link_kind(**kind_value, context);
    if (!kind) return std::move(kind).take_error();
    source.kind = *kind;
    // Each field lands in the source or keeps its default (id empty, enabled true, optionals
    // nullopt). All the reads run while the initializer list is built, before the loop, which then
    // returns the first failing status in field order.
    for (Status status : {json::read_default_field(*fields, kId, json::read_string, source.id),
                          json::read_default_field(*fields, kEnabled, json::read_bool, source.enabled),
                          json::read_optional_field(*fields, kHost, json::read_string, source.host),
                          json::read_optional_field(*fields, kPort, json::read_u16, source.port),
                          json::read_optional_field(*fields, kPath, json::read_string, source.path),
                          json::read_optional_field(*fields, kBaud, json::read_u32, source.baud),
                          json::read_optional_field(*fields, kLabel, json::read_string, source.label)}) {
        if (!status) return std::move(status).take_error();
    }
    return source;
}

Result<std::vector<ManualSource>> read_source_list(const Value& value, const ReadContext& context) {
    return json::read_list(value, context, read_manual_source);
}

}  // namespace

// Accepts a bare string or a single-key object; for an object the answer comes from its key, and
// only the string form reaches the checks at the end.
Result<LinkKind> read_link_kind(const Value& value, const ReadContext& context) {
    const Value* name = &value;
    if (value.is_object()) {
        // An object must hold exactly one member: {} gives invalid length 0, and {"udp": null,
        // "tcp": null} gives invalid length 2.
        if (value.members().size() != 1) {
            return json::invalid_length(value.members().size(), "1 element in map", value.end(), context);
        }
        const json::Member& member = value.members().front();
        if (auto kind = parse_link_kind(member.key)) {
            // The key names the kind and its value must be null. For example, {"tcp": null} gives
            // Tcp, while {"tcp": 1} is an invalid type.
            if (!member.value.is_null()) return json::invalid_type(member.value, "unit variant", context);
            return *kind;
        }
        // An unknown key is reported at the end position of that key, not of the whole object.
        return json::unknown_variant(member.key, kKindNames, member.key_end, context);
    }
    // Numbers, booleans, arrays and null are refused as the wrong type before any name lookup.
    if (!name->is_string()) return json::invalid_type(value, "enum LinkKind", context);
    if (auto kind = parse_link_kind(name->as_string())) return *kind;
    return json::unknown_variant(name->as_string(), kKindNames, value.end(), context);
}

Result<LinksConfig> read_links_config(const Value& value, const ReadContext& context) {
    // A minimum of 0 values: no key is required, and every key left out keeps the default set
    // below.
    const json::RecordShape shape{"LinksConfig", kConfigFields, 0};
    auto fields = json::read_record(value, shape, context);
    if (!fields) return std::move(fields).take_error();
    // Starting from the default means an object with only autoUdp false still has udpPorts 10110
    // and 2000 and every other default.
    LinksConfig config = links_config_default();
    // As for a source, every field is read first, and then the first failing field in field order
    // decides the error.
    for (Status status : {json::read_default_field(*fields, kAutoConnect, json::read_bool, config.auto_connect),
                          json::read_default_field(*fields, kAutoUdp, json::read_bool, config.auto_udp),
                          json::read_default_field(*fields, kUdpPorts, read_port_list, config.udp_ports),
                          json::read_default_field(*fields, kAutoSerial, json::read_bool, config.auto_serial),
                          json::read_default_field(*fields, kSerialBauds, read_baud_list, config.serial_bauds),
                          json::read_default_field(*fields, kAutoNetwork, json::read_bool, config.auto_network),
                          json::read_default_field(*fields, kTcpPorts, read_port_list, config.tcp_ports),
                          json::read_default_field(*fields, kExtraHosts, read_text_list, config.extra_hosts),
                          json::read_default_field(*fields, kSources, read_source_list, config.sources)}) {
        if (!status) return std::move(status).take_error();
    }
    return config;
}

Result<LinksConfig> parse_links_config_text(std::string_view text) {
    auto document = json::parse_json(text);
    // A parse failure returns its own error before any field is read.
    if (!document) return std::move(document).take_error();
    return read_links_config(*document, ReadContext{true});
}

}  // namespace sondrel::links
