/*
 * Renders a LinksStatus as an nlohmann ordered_json object, so keys appear in insertion order
 * under camelCase names, with enums written as their text forms and nested arrays for links and
 * serial ports. serialize_links_status dumps that object in a single compact line.
 */
#include "links/links_status_json.hpp"

#include <nlohmann/json.hpp>

#include "json/optional_json.hpp"

namespace sondrel::links {
namespace {

using nlohmann::ordered_json;

using json::optional_json;

// The key order here is the order clients see, because ordered_json keeps insertion order.
ordered_json link_json(const LinkStatus& link) {
    ordered_json out = ordered_json::object();
    out["id"] = link.id;
    out["kind"] = std::string(link_kind_text(link.kind));
    out["origin"] = std::string(link_origin_text(link.origin));
    out["label"] = link.label;
    out["endpoint"] = link.endpoint;
    out["state"] = std::string(link_state_text(link.state));
    out["enabled"] = link.enabled;
    out["sentences"] = link.sentences;
    out["badChecksum"] = link.bad_checksum;
    out["aisMessages"] = link.ais_messages;
    out["gpsFixes"] = link.gps_fixes;
    out["ratePerMin"] = link.rate_per_min;
    // Each optional goes through optional_json, so the key is written even when the value is
    // absent.
    out["lastMessageAt"] = optional_json(link.last_message_at);
    out["connectedSince"] = optional_json(link.connected_since);
    out["lastError"] = optional_json(link.last_error);
    out["retryInSec"] = optional_json(link.retry_in_sec);
    return out;
}

// Device fields come first, then the two flags worked out by links_status.
ordered_json serial_port_json(const SerialPortInfo& port) {
    const SerialDevice& device = port.device;
    ordered_json out = ordered_json::object();
    out["path"] = device.path;
    out["kind"] = std::string(serial_kind_text(device.kind));
    out["vid"] = optional_json(device.vid);
    out["pid"] = optional_json(device.pid);
    out["product"] = optional_json(device.product);
    out["manufacturer"] = optional_json(device.manufacturer);
    out["serialNumber"] = optional_json(device.serial_number);
    out["inUse"] = port.in_use;
    out["notNmea"] = port.not_nmea;
    return out;
}

}  // namespace

// Both arrays are built completely and moved in, so "links" and "serialPorts" appear after
// "lastScanAt" in the output.
ordered_json links_status_json(const LinksStatus& status) {
    // Starting from array() makes an empty list print as [] rather than null.
    ordered_json links = ordered_json::array();
    for (const LinkStatus& link : status.links) links.push_back(link_json(link));
    ordered_json ports = ordered_json::array();
    for (const SerialPortInfo& port : status.serial_ports) ports.push_back(serial_port_json(port));
    ordered_json out = ordered_json::object();
    out["autoConnect"] = status.auto_connect;
    out["scanning"] = status.scanning;
    out["lastScanAt"] = optional_json(status.last_scan_at);
    out["links"] = std::move(links);
    out["serialPorts"] = std::move(ports);
    out["sentencesPerMin"] = status.sentences_per_min;
    out["targetsLive"] = status.targets_live;
    return out;
}

std::string serialize_links_status(const LinksStatus& status) {
    // An indent of -1 gives no newlines, and ensure_ascii false writes non-ASCII text as raw
    // UTF-8. The replace handler substitutes invalid byte sequences instead of letting dump throw.
    return links_status_json(status).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace sondrel::links
