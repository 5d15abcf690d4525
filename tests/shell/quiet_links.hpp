// The window tests run the real setup hook, which starts the links. This
// gives them a links configuration that opens none of the machine's serial
// devices, probes no gateway and listens for UDP on a free port instead of
// the default ones: ais-links.json in the data folder the application
// resolves under the test's XDG_DATA_HOME.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "product/product_identity.hpp"
#include "support/loopback.hpp"

namespace sondrel::testing {

// Writes the configuration below `home` (the XDG_DATA_HOME of
// WindowTestEnvironment is home + "/data"); returns the UDP port.
inline std::uint16_t write_quiet_links_config(const std::string& home) {
    const std::uint16_t port = free_port(SOCK_DGRAM);
    const std::filesystem::path dir = std::filesystem::path(home) / "data" / std::string(kProductIdentifier);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ais-links.json")
        << R"({"autoSerial": false, "autoNetwork": false, "udpPorts": [)" << port << "]}";
    return port;
}

}  // namespace sondrel::testing
