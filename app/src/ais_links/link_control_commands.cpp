/*
 * Implements the link commands over one LinksManager. Restart and scan change the manager's state
 * in short lock scopes and then answer a fresh status snapshot. The two UDP switches go through
 * update_links_config, whose callback edits the configuration and returns whether it should be
 * saved. listen_udp then polls its link by id through look_at_link until the link listens, fails
 * or the wait runs out.
 */
#include "ais_links/link_control_commands.hpp"

#include <thread>
#include <utility>

#include "links/link_ids.hpp"
#include "links/links_status.hpp"
#include "links/links_status_json.hpp"
#include "links/links_supervisor.hpp"
#include "links/save_links_config.hpp"
#include "links/start_links.hpp"

namespace sondrel {

namespace {

using links::LinkKind;
using links::LinkState;
using nlohmann::ordered_json;

// Shared by status, scan and restart; a new snapshot is taken on each call, after the command's
// own changes.
ordered_json status_answer(links::LinksManager& manager) {
    return links::links_status_json(links::links_status(manager));
}

// Marks a restart id that names a serial port rather than a running link.
constexpr std::string_view serial_prefix = "serial:";

// What the wait of listen_udp saw of the link at one look.
struct UdpLinkLook {
    bool present = false;
    LinkState state = LinkState::Starting;
    std::optional<std::string> last_error;
};

// Gives a default look (present false) when no link has this id yet, for example before
// start_links has created it after the save. The lock is held only for this look and is released
// before the caller sleeps.
UdpLinkLook look_at_link(links::LinksManager& manager, const std::string& id) {
    auto state = manager.lock_state();
    const auto found = state->links.find(id);
    if (found == state->links.end()) return {};
    const links::LinkStatus status = links::link_status(*found->second.handle);
    return UdpLinkLook{true, status.state, status.last_error};
}

}  // namespace

ordered_json ais_links_status(links::LinksManager& manager) { return status_answer(manager); }

Result<ordered_json> ais_links_scan(const std::shared_ptr<links::LinksManager>& manager) {
    manager->lock_state()->not_nmea_ports.clear();
    links::scan_serial_ports(*manager);
    bool discover = false;
    {
        auto state = manager->lock_state();
        if (links::network_discovery_on(state->config)) {
            // The counter is raised while the lock that read the configuration is still held; the
            // pass itself runs only after that lock is released.
            state->scanning += 1;
            discover = true;
        }
    }
    // Waits on the discovery lock behind a pass already running.
    if (discover) manager->discovery_pass(manager);
    return status_answer(*manager);
}

Result<ordered_json> ais_links_restart(links::LinksManager& manager, const std::string& id) {
    {
        auto state = manager.lock_state();
        if (const auto link = state->links.find(id); link != state->links.end()) {
            // Retiring and starting happen under one lock scope, so no other command sees the link
            // missing between the two steps.
            links::retire_link(*state, link);
            links::start_links(manager, *state);
        } else if (id.size() >= serial_prefix.size() && id.starts_with(serial_prefix) &&
                   state->not_nmea_ports.erase(id.substr(serial_prefix.size())) > 0) {
            // Reached only when a mark for the path after the prefix was erased: id
            // "serial:/dev/ttyUSB0" erases "/dev/ttyUSB0". With the mark gone, start_links may
            // probe that port again.
            links::start_links(manager, *state);
        } else {
            return Error{"Không tìm thấy kết nối " + id};
        }
    }
    return status_answer(manager);
}

Result<ordered_json> listen_udp(links::LinksManager& manager, std::uint16_t port) {
    // Port 0 is refused before anything is saved.
    if (port == 0) return Error{"Cổng UDP phải lớn hơn 0"};
    // The id comes from the same link spec, so the polling loop looks for the link that this
    // source produces.
    const std::string id = links::link_id(links::LinkSpec::udp(port));

    // Saved even when the source was enabled already.
    auto saved = links::update_links_config(manager, [&](links::LinksConfig& config) -> Result<bool> {
        for (links::ManualSource& source : config.sources) {
            // An existing source for the port is re-enabled rather than a second one added for the
            // same port.
            if (source.kind == LinkKind::Udp && source.port == port) {
                source.enabled = true;
                return true;
            }
        }
        links::ManualSource source;
        source.id = id;
        source.kind = LinkKind::Udp;
        source.port = port;
        source.enabled = true;
        config.sources.push_back(std::move(source));
        // True in both branches, so the save always happens.
        return true;
    });
    if (!saved) return std::move(saved).take_error();

    // The steady clock keeps the wait unaffected by changes to the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + listen_udp_wait;
    while (std::chrono::steady_clock::now() < deadline) {
        const UdpLinkLook look = look_at_link(manager, id);
        if (look.present) {
            if (look.state == LinkState::Listening) return ordered_json(nullptr);
            // Retrying and Error both end the wait with the link's last error, or a generic text
            // naming the port when the link has none.
            if (look.state == LinkState::Retrying || look.state == LinkState::Error) {
                return Error{look.last_error.value_or("Không mở được UDP " + std::to_string(port))};
            }
        }
        // No lock is held while sleeping; at 20 ms steps the 1500 ms wait gives about 75 looks.
        std::this_thread::sleep_for(listen_udp_poll);
    }
    // A link still starting after the wait is not an error.
    return ordered_json(nullptr);
}

Result<ordered_json> stop_udp(links::LinksManager& manager) {
    // Every enabled UDP source is switched off, not only one port; sources of other kinds are
    // untouched.
    auto saved = links::update_links_config(manager, [](links::LinksConfig& config) -> Result<bool> {
        bool changed = false;
        for (links::ManualSource& source : config.sources) {
            if (source.kind == LinkKind::Udp && source.enabled) {
                source.enabled = false;
                changed = true;
            }
        }
        return changed;
    });
    if (!saved) return std::move(saved).take_error();
    return ordered_json(nullptr);
}

}  // namespace sondrel
