/*
 * Classifies serial device paths by plain text rules. is_usable_serial_path accepts only the known
 * device-name prefixes and rejects names of system console and incoming ports. is_serial_candidate
 * narrows that further for automatic connection: it excludes Bluetooth by kind or by name, accepts
 * any USB device, and otherwise relies on markers in the lower-cased file name.
 */
#include "links/serial/serial_device.hpp"

#include <algorithm>
#include <array>

namespace sondrel::links {

namespace {

// The part after the last '/' or '\', lower-cased in ASCII.
std::string lower_case_name(std::string_view path) {
    // Both separators are searched, so a name is cut after the last '/' or '\'. A path with
    // neither is used whole.
    const auto cut = path.find_last_of("/\\");
    std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The prefixes are matched case-sensitively against the full path, not the lower-cased name.
constexpr std::array<std::string_view, 6> usable_prefixes{"/dev/cu.",     "/dev/ttyUSB", "/dev/ttyACM",
                                                          "/dev/ttyS",    "/dev/ttyAMA", "/dev/rfcomm"};

// The markers are matched anywhere inside the lower-cased file name.
constexpr std::array<std::string_view, 6> usb_serial_names{"usbserial", "usbmodem", "slab",
                                                           "wchusb",    "ttyusb",   "ttyacm"};

}  // namespace

std::string_view serial_kind_text(SerialKind kind) {
    switch (kind) {
        case SerialKind::Usb: return "usb";
        case SerialKind::Bluetooth: return "bluetooth";
        case SerialKind::Pci: return "pci";
        case SerialKind::Unknown: break;
    }
    return "unknown";
}

bool is_usable_serial_path(std::string_view path) {
    // The shortest prefix, "/dev/cu.", has 8 bytes, so shorter paths such as "/dev/cu" are refused
    // before anything else.
    if (path.size() < 8) return false;
    const std::string name = lower_case_name(path);
    // The exclusions are checked on the lower-cased name, so "Bluetooth-Incoming-Port" is also
    // refused.
    if (contains(name, "debug-console") || contains(name, "bluetooth-incoming-port")) return false;
    return std::any_of(usable_prefixes.begin(), usable_prefixes.end(),
                       [&](std::string_view prefix) { return path.starts_with(prefix); });
}

// The checks run in order: usable path, not Bluetooth by kind, no "bluetooth" in the name, then
// USB kind accepts at once. For example, "/dev/cu.usbserial-1410" with an unknown kind passes on
// the "usbserial" marker, while "/dev/ttyS0" with an unknown kind fails.
bool is_serial_candidate(const SerialDevice& device) {
    if (!is_usable_serial_path(device.path)) return false;
    if (device.kind == SerialKind::Bluetooth) return false;
    const std::string name = lower_case_name(device.path);
    if (contains(name, "bluetooth")) return false;
    if (device.kind == SerialKind::Usb) return true;
    return std::any_of(usb_serial_names.begin(), usb_serial_names.end(),
                       [&](std::string_view marker) { return contains(name, marker); });
}

}  // namespace sondrel::links
