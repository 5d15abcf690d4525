// Finds the serial devices of the machine in sysfs. Every tty the kernel
// knows is a directory of /sys/class/tty; the ones with hardware behind them
// have a `device` link into the device tree, and what hangs above that
// device tells the kind: a USB device (with its ids and strings), a PCI
// card, or something else (a built-in UART, a board's serial port).
// Bluetooth serial ports (rfcomm) have no device link at all and are listed
// anyway. A PC announces up to 32 built-in 8250 ports whether or not a UART
// sits behind them; the serial core writes their UART type, and a type of 0
// means there is none, so those are left out.
#pragma once

#include <filesystem>
#include <vector>

#include "links/serial/serial_device.hpp"

namespace sondrel::links {

// The devices under `sysfs_root` ("/sys" on a running system), sorted by
// path. Never fails: what cannot be read is left out, an unreadable tree
// gives an empty list.
std::vector<SerialDevice> list_serial_ports(const std::filesystem::path& sysfs_root = "/sys");

}  // namespace sondrel::links
