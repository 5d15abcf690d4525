// The one way the links reach serial devices: list the devices of the
// machine, open one at a baud rate. The links manager holds the system
// implementation (sysfs and termios) and hands it to every serial link
// thread; tests can put a fake in its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "links/serial/serial_device.hpp"

namespace sondrel::links {

// One read: the byte count, or the errno of the failure. A read that waited
// the whole time-out reports ETIMEDOUT; a device that is gone (unplugged,
// hung up) reports EIO, never an endless run of empty reads.
struct SerialRead {
    std::size_t count = 0;
    int error = 0;
};

// A time-out, a would-block or an interrupted read: nothing is wrong, the
// caller just looks at its flags and reads again.
bool is_passing_serial_error(int error_number);

// An open device, used by one thread; dropping it closes the device.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Waits at most the read time-out given when the port was opened.
    virtual SerialRead read(std::span<char> buffer) = 0;
};

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // The serial devices, sorted by path; empty when they cannot be listed.
    virtual std::vector<SerialDevice> list() = 0;
    // The device opened for this process alone at `baud` (0 keeps the rate
    // the device has), or the Vietnamese text of the failure.
    virtual Result<std::unique_ptr<SerialPort>> open(const std::string& path, std::uint32_t baud,
                                                     std::chrono::milliseconds read_timeout) = 0;
};

// The system's serial devices: listed from the sysfs tree at `sysfs_root`,
// opened through termios.
std::shared_ptr<SerialPorts> system_serial_ports(std::filesystem::path sysfs_root = "/sys");

}  // namespace sondrel::links
