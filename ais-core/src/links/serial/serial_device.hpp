// The serial devices of the machine as the links see them, and the two rules
// that decide what is done with each: which device paths may be used at all
// (the status lists only those), and which devices are worth an automatic
// link. Automatic links probe a device by listening at several baud rates,
// so the rule keeps them off ports that are known not to be NMEA
// instruments: Bluetooth ports, debug consoles, and the built-in UARTs of a
// PC, which a user connects by hand when an instrument hangs on one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel::links {

enum class SerialKind : std::uint8_t { Usb, Bluetooth, Pci, Unknown };

// "usb", "bluetooth", "pci", "unknown".
std::string_view serial_kind_text(SerialKind kind);

struct SerialDevice {
    std::string path;  // e.g. "/dev/ttyUSB0"
    SerialKind kind = SerialKind::Unknown;
    // USB devices only; each string only when the device reports it.
    std::optional<std::uint16_t> vid;
    std::optional<std::uint16_t> pid;
    std::optional<std::string> product;
    std::optional<std::string> manufacturer;
    std::optional<std::string> serial_number;

    bool operator==(const SerialDevice&) const = default;
};

// Whether a device path may be used: "/dev/cu." devices (the call-out side
// on macOS) and the Linux serial devices "/dev/ttyUSB", "/dev/ttyACM",
// "/dev/ttyS", "/dev/ttyAMA" and "/dev/rfcomm"; never a debug console, the
// Bluetooth incoming port, or a path of fewer than 8 bytes.
bool is_usable_serial_path(std::string_view path);

// Whether an automatic link should be started on the device: a usable path,
// not Bluetooth (by kind or by name), and either a USB device or a name that
// a USB serial driver gives ("usbserial", "usbmodem", "slab", "wchusb",
// "ttyusb", "ttyacm").
bool is_serial_candidate(const SerialDevice& device);

}  // namespace sondrel::links
