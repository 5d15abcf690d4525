/*
 * Reconciles the link table with the configuration in two passes over ManagerState. desired_links
 * first builds the wanted map by id, taking manual sources before automatic ones. The first pass
 * then retires every running entry that the map does not match unchanged, and stores its thread
 * handle in retired_threads. The second pass starts each wanted id that is not in the table. It
 * hands the starter that id's retired handle and any pending hand-off, and each is extracted so it
 * is used at most once. Retiring must come before starting, so that a restarted id finds its old
 * handle; hand-offs that no new link took are dropped at the end.
 */
#include "links/start_links.hpp"

#include <arpa/inet.h>

#include "links/endpoint_text.hpp"
#include "links/link_ids.hpp"
#include "links/validate_sources.hpp"

namespace sondrel::links {
namespace {

// The last part of a path after "/" or "\", a trailing separator ignored.
std::string device_name(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    // Trailing separators are stripped first, so "/dev/ttyUSB0/" gives "ttyUSB0"; a path with no
    // separator is returned whole.
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// A dotted IPv4 address of a private range other than loopback: a server on
// the boat's own network, which users reach over WiFi.
bool is_lan_ipv4(const std::string& host) {
    if (host.size() > 15) return false;
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    // In host order the top byte is the first octet, so shifting by 24 and comparing with 127
    // excludes 127.x.x.x.
    const std::uint32_t value = ntohl(address.s_addr);
    return (value >> 24) != 127 && is_private_ipv4(value);
}

// Gives no spec for UDP or TCP with a missing or zero port, for TCP without a host, or for serial
// without a path; gpsd falls back to the default host and port. A serial source with its own
// nonzero baud gets an empty baud list and that baud; otherwise it gets the configured list and 0.
std::optional<LinkSpec> manual_spec(const ManualSource& source, const LinksConfig& config) {
    switch (source.kind) {
        case LinkKind::Udp:
            if (!source.port || *source.port == 0) return std::nullopt;
            return LinkSpec::udp(*source.port);
        case LinkKind::Tcp:
            if (!source.host || !source.port || *source.port == 0) return std::nullopt;
            return LinkSpec::tcp(*source.host, *source.port);
        case LinkKind::Gpsd:
            return LinkSpec::gpsd(source.host.value_or(default_gpsd_host),
                                  source.port && *source.port != 0 ? *source.port : default_gpsd_port);
        case LinkKind::Serial:
            if (!source.path) return std::nullopt;
            if (source.baud && *source.baud != 0) return LinkSpec::serial(*source.path, {}, *source.baud);
            return LinkSpec::serial(*source.path, config.serial_bauds, 0);
    }
    // Reached only when kind holds a value outside the enumerators handled above.
    return std::nullopt;
}

// True only for an enabled entry whose thread has finished without flagging its port as not NMEA.
// Such an entry is retired and started again on the same pass.
bool thread_ended_on_its_own(const LinkEntry& entry) {
    if (!entry.thread || !entry.enabled || !entry.thread->is_finished()) return false;
    return !entry.handle->lock_status()->not_nmea;
}

// Label is not compared, so a change of label alone keeps the running link and its handle.
bool keeps_running(const LinkEntry& entry, const DesiredLink* wanted) {
    return wanted != nullptr && wanted->spec == entry.spec && wanted->origin == entry.origin &&
           wanted->enabled == entry.enabled && !thread_ended_on_its_own(entry);
}

}  // namespace

std::string default_label(const LinkSpec& spec, const std::vector<SerialDevice>& serial_ports) {
    if (const auto* udp = spec.as_udp()) return "UDP " + std::to_string(udp->port);
    if (const auto* gpsd = spec.as_gpsd()) return "gpsd " + host_port_text(gpsd->host, gpsd->port);
    if (const auto* tcp = spec.as_tcp()) {
        return (is_lan_ipv4(tcp->host) ? "WiFi " : "TCP ") + host_port_text(tcp->host, tcp->port);
    }
    const auto* serial = spec.as_serial();
    if (serial == nullptr) return {};
    const std::string& path = serial->path;
    const std::string name = device_name(path);
    // A port listed as USB is labelled USB; an unlisted path is judged below from the path alone,
    // with kind Unknown.
    for (const SerialDevice& device : serial_ports) {
        if (device.path == path && device.kind == SerialKind::Usb) return "USB " + name;
    }
    SerialDevice bare;  // kind unknown, no USB data
    bare.path = path;
    bare.kind = SerialKind::Unknown;
    if (is_serial_candidate(bare)) return "USB " + name;
    return "Cổng " + name;
}

std::map<std::string, DesiredLink> desired_links(const ManagerState& state) {
    std::map<std::string, DesiredLink> wanted;
    const LinksConfig& config = state.config;
    // Keeps the first spec of each id; later sources that map to the same id are ignored, label
    // included.
    const auto want = [&](LinkSpec spec, std::optional<std::string> label, LinkOrigin origin, bool enabled) {
        std::string id = link_id(spec);
        if (wanted.contains(id)) return;  // the first source of an id wins
        std::string shown = label ? std::move(*label) : default_label(spec, state.serial_ports);
        wanted.emplace(std::move(id), DesiredLink{std::move(shown), std::move(spec), origin, enabled});
    };
    // Manual sources come first, so a manual source decides the label, origin and enabled flag of
    // its id. For example, a disabled manual UDP 10110 hides the automatic UDP 10110.
    for (const ManualSource& source : config.sources) {
        if (auto spec = manual_spec(source, config)) {
            want(std::move(*spec), source.label, LinkOrigin::Manual, source.enabled);
        }
    }
    // With auto_connect off, only manual sources are wanted, whatever the other auto flags say.
    if (!config.auto_connect) return wanted;
    if (config.auto_udp) {
        for (std::uint16_t port : config.udp_ports) want(LinkSpec::udp(port), std::nullopt, LinkOrigin::Auto, true);
    }
    if (config.auto_network) {
        for (const auto& [id, spec] : state.discovered) want(spec, std::nullopt, LinkOrigin::Auto, true);
    }
    if (config.auto_serial) {
        for (const SerialDevice& device : state.serial_ports) {
            // Ports flagged as not NMEA stay out of the wanted map, so they are not probed again
            // on every pass.
            if (!is_serial_candidate(device) || state.not_nmea_ports.contains(device.path)) continue;
            want(LinkSpec::serial(device.path, config.serial_bauds, 0), std::nullopt, LinkOrigin::Auto, true);
        }
    }
    return wanted;
}

std::map<std::string, LinkEntry>::iterator retire_link(ManagerState& state,
                                                       std::map<std::string, LinkEntry>::iterator link) {
    LinkEntry& entry = link->second;
    // The stop flag is set before the handle moves, so the old thread sees it whether it is later
    // joined or detached.
    entry.stop->store(true);
    if (entry.thread) {
        // Replacing a handle already retired under the id detaches that thread.
        state.retired_threads.insert_or_assign(link->first, std::move(*entry.thread));
    }
    // Returns the next iterator, which lets start_links erase while it walks the table.
    return state.links.erase(link);
}

void start_links(LinksManager& manager, ManagerState& state) {
    std::map<std::string, DesiredLink> wanted = desired_links(state);

    // Entries are either kept or retired here; nothing is started until every mismatch is out of
    // the table.
    for (auto it = state.links.begin(); it != state.links.end();) {
        const auto found = wanted.find(it->first);
        if (keeps_running(it->second, found == wanted.end() ? nullptr : &found->second)) {
            ++it;
            continue;
        }
        it = retire_link(state, it);
    }

    // Disabled links also get an entry, so the table has the same ids as the wanted map.
    for (auto& [id, link] : wanted) {
        if (state.links.contains(id)) continue;
        std::optional<ThreadHandle> previous;
        // Extracting removes the retired handle and hand-off from state, so a later pass cannot
        // give them to a second thread.
        if (auto node = state.retired_threads.extract(id)) previous = std::move(node.mapped());
        std::optional<Handoff> handoff;
        if (auto node = state.handoffs.extract(id)) handoff = std::move(node.mapped());

        auto handle = std::make_shared<LinkHandle>(id, link.label, link.origin, link.enabled, link.spec.kind(),
                                                   endpoint_text(link.spec));
        auto stop = std::make_shared<std::atomic<bool>>(false);
        std::optional<ThreadHandle> thread;
        // A disabled link gets no thread: a taken hand-off closes and a
        // previous thread is let go when they leave this scope.
        if (link.enabled) {
            auto started = manager.link_starter(LinkThreadStart{link.spec, handle, stop, manager.options,
                                                                manager.serial_ports_access, std::move(previous),
                                                                std::move(handoff)});
            if (started) {
                thread = std::move(started).value();
            } else {
                // The entry is still added, with no thread. thread_ended_on_its_own is then false,
                // so later passes keep it with this error while the wanted link stays the same.
                auto status = handle->lock_status();
                status->state = LinkState::Error;
                status->last_error = "Không khởi động được kết nối: " + started.error();
            }
        }
        state.links.emplace(id, LinkEntry{std::move(link.spec), std::move(handle), std::move(stop), std::move(thread),
                                          link.origin, link.enabled});
    }

    state.handoffs.clear();  // closes every connection nobody took
}

}  // namespace sondrel::links
