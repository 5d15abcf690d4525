/*
 * Builds an ordered JSON object from a LinksConfig, keys in field order, with each manual source
 * as a nested object. It dumps that object either indented by two or compact, and both dumps
 * replace invalid UTF-8 instead of failing.
 */
#include "links/links_config_writer.hpp"

#include "json/optional_json.hpp"

namespace sondrel::links {
namespace {

using nlohmann::ordered_json;

using json::optional_json;

ordered_json source_json(const ManualSource& source) {
    ordered_json out = ordered_json::object();
    // Every key is written even when its value is absent, so an absent optional appears as null,
    // which reads back as absent.
    out["id"] = source.id;
    // The kind is written as its plain text, the bare string form that read_link_kind accepts.
    out["kind"] = std::string(link_kind_text(source.kind));
    out["enabled"] = source.enabled;
    out["host"] = optional_json(source.host);
    out["port"] = optional_json(source.port);
    out["path"] = optional_json(source.path);
    out["baud"] = optional_json(source.baud);
    out["label"] = optional_json(source.label);
    return out;
}

}  // namespace

ordered_json links_config_json(const LinksConfig& config) {
    // Sources are built first and moved in last, so "sources" stays the final key of the ordered
    // object.
    ordered_json sources = ordered_json::array();
    for (const ManualSource& source : config.sources) sources.push_back(source_json(source));
    ordered_json out = ordered_json::object();
    out["autoConnect"] = config.auto_connect;
    out["autoUdp"] = config.auto_udp;
    out["udpPorts"] = config.udp_ports;
    out["autoSerial"] = config.auto_serial;
    out["serialBauds"] = config.serial_bauds;
    out["autoNetwork"] = config.auto_network;
    out["tcpPorts"] = config.tcp_ports;
    out["extraHosts"] = config.extra_hosts;
    out["sources"] = std::move(sources);
    return out;
}

std::string links_config_file_text(const LinksConfig& config) {
    // Indent 2 with spaces and no ASCII escaping; invalid UTF-8 is replaced rather than raising an
    // error.
    return links_config_json(config).dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

std::string links_config_compact_text(const LinksConfig& config) {
    // An indent of -1 gives the compact form, without newlines or spaces between tokens.
    return links_config_json(config).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace sondrel::links
