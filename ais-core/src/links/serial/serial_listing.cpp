#include "links/serial/serial_listing.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace sondrel::links {

namespace fs = std::filesystem;

namespace {

// The first line of an attribute file without surrounding blanks (sysfs
// attributes are one line); none when it is missing, unreadable or empty.
std::optional<std::string> read_attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint16_t> read_hex_id(const fs::path& file) {
    const auto text = read_attribute(file);
    if (!text) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// The name of the subsystem a device directory belongs to ("usb", "pci",
// "platform", ...), from its `subsystem` link.
std::string subsystem_of(const fs::path& device_dir) {
    std::error_code error;
    const fs::path target = fs::read_symlink(device_dir / "subsystem", error);
    return error ? std::string() : target.filename().string();
}

bool is_inside(const fs::path& path, const fs::path& root) {
    const auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end() && path_end != path.end();
}

// The kind and USB data of the device at `device_dir`: the nearest USB
// device above it (an interface has no idVendor, its parent device has),
// else a PCI device above it, else unknown. USB comes first because a USB
// adapter also hangs below the PCI host controller.
void describe_hardware(SerialDevice& device, fs::path device_dir, const fs::path& sysfs_root) {
    for (; is_inside(device_dir, sysfs_root); device_dir = device_dir.parent_path()) {
        const std::string subsystem = subsystem_of(device_dir);
        if (subsystem == "usb" && fs::exists(device_dir / "idVendor")) {
            device.kind = SerialKind::Usb;
            device.vid = read_hex_id(device_dir / "idVendor");
            device.pid = read_hex_id(device_dir / "idProduct");
            device.product = read_attribute(device_dir / "product");
            device.manufacturer = read_attribute(device_dir / "manufacturer");
            device.serial_number = read_attribute(device_dir / "serial");
            return;
        }
        if (subsystem == "pci") {
            device.kind = SerialKind::Pci;
            return;
        }
    }
    device.kind = SerialKind::Unknown;
}

std::optional<SerialDevice> describe_tty(const fs::path& tty_dir, const fs::path& sysfs_root) {
    const std::string name = tty_dir.filename().string();
    SerialDevice device;
    device.path = "/dev/" + name;
    if (name.starts_with("rfcomm")) {
        device.kind = SerialKind::Bluetooth;
        return device;
    }
    std::error_code error;
    const fs::path device_dir = fs::canonical(tty_dir / "device", error);
    if (error) return std::nullopt;  // a virtual terminal, a pseudo-terminal, the console
    if (read_attribute(tty_dir / "type") == "0") return std::nullopt;  // no UART behind this port
    describe_hardware(device, device_dir, sysfs_root);
    return device;
}

}  // namespace

std::vector<SerialDevice> list_serial_ports(const fs::path& sysfs_root) {
    std::vector<SerialDevice> devices;
    std::error_code error;
    const fs::path root = fs::canonical(sysfs_root, error);
    if (error) return devices;
    fs::directory_iterator entry(root / "class" / "tty", error);
    if (error) return devices;
    for (const fs::directory_iterator end; entry != end; entry.increment(error)) {
        if (auto device = describe_tty(entry->path(), root)) devices.push_back(std::move(*device));
    }
    if (error) devices.clear();
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
    return devices;
}

}  // namespace sondrel::links
