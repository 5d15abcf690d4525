// The listing read from a fake sysfs tree laid out as the kernel lays out
// the real one: tty class entries with `device` links into a device tree
// whose directories name their subsystem through a `subsystem` link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "links/serial/serial_listing.hpp"
#include "links/serial/serial_ports.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::links {
namespace {

namespace fs = std::filesystem;
using sondrel::testing::TempDir;

// Builds an expected entry with only path and kind set; every other field keeps its default, so
// comparing against a listed device also checks that no USB data was attached to it.
SerialDevice plain(const char* path, SerialKind kind) {
    SerialDevice device;
    device.path = path;
    device.kind = kind;
    return device;
}

// The ids are numbers while the fake tree stores them as hex text, so "067b" in an idVendor file
// must come back as 0x067b.
SerialDevice usb(const char* path, std::uint16_t vid, std::uint16_t pid, std::optional<std::string> product,
                 std::optional<std::string> manufacturer, std::optional<std::string> serial_number) {
    SerialDevice device = plain(path, SerialKind::Usb);
    device.vid = vid;
    device.pid = pid;
    device.product = std::move(product);
    device.manufacturer = std::move(manufacturer);
    device.serial_number = std::move(serial_number);
    return device;
}

// Everything is created under the TempDir's root, and that root is what the test hands to
// list_serial_ports in place of the real sysfs mount.
class FakeSysfs {
public:
    const fs::path& root() const { return dir_.path(); }

    // A device directory belonging to `subsystem`, with attribute files.
    fs::path add_device(const std::string& relative, const std::string& subsystem,
                        std::initializer_list<std::pair<const char*, const char*>> attributes = {}) {
        // create_directories makes every missing ancestor, so nested devices form a chain of
        // directories that the lister can walk upward from a tty's device link.
        const fs::path dir = root() / "devices" / relative;
        fs::create_directories(dir);
        // The bus directory must exist before the link points at it. Calling this again for the
        // same subsystem is harmless because create_directories does not fail on an existing
        // directory.
        fs::create_directories(root() / "bus" / subsystem);
        fs::create_directory_symlink(root() / "bus" / subsystem, dir / "subsystem");
        // Each attribute is its own file holding the value plus a trailing newline, so the reader
        // must strip that newline to get "067b" rather than "067b\n".
        for (const auto& [name, value] : attributes) std::ofstream(dir / name) << value << '\n';
        return dir;
    }

    // A tty class entry, with a device link when `device` is given.
    void add_tty(const std::string& name, const fs::path& device, const char* uart_type = nullptr) {
        const fs::path dir = root() / "class" / "tty" / name;
        fs::create_directories(dir);
        // An empty path means no device link at all, the case for rfcomm0 and tty0 below.
        if (!device.empty()) fs::create_directory_symlink(device, dir / "device");
        if (uart_type) std::ofstream(dir / "type") << uart_type << '\n';
    }

private:
    TempDir dir_;
};

// Builds one tty of each shape and checks which of them are listed, what kind each gets, and where
// the USB data is taken from.
TEST(SerialListing, KindsAndUsbDataFromTheDeviceTree) {
    FakeSysfs sysfs;
    const std::string controller = "pci0000:00/0000:00:14.0";
    sysfs.add_device(controller, "pci");
    sysfs.add_device(controller + "/usb1/1-1", "usb",
                     {{"idVendor", "067b"},
                      {"idProduct", "2303"},
                      {"manufacturer", "Prolific Technology Inc."},
                      {"product", "USB-Serial Controller"},
                      {"serial", "A1B2C3"}});
    sysfs.add_device(controller + "/usb1/1-1/1-1:1.0", "usb");
    // The USB serial tty sits two levels below the USB device that holds the ids and texts; the
    // interface in between has no attributes, so the lister has to keep walking up past it.
    const auto usb_serial = sysfs.add_device(controller + "/usb1/1-1/1-1:1.0/ttyUSB0", "usb-serial");
    sysfs.add_device(controller + "/usb1/1-2", "usb", {{"idVendor", "1546"}, {"idProduct", "01a7"}, {"product", "u-blox 7"}});
    // The ACM tty links straight to an interface; its parent 1-2 has ids and a product but no
    // manufacturer or serial file, so those two come back as nullopt.
    const auto acm_interface = sysfs.add_device(controller + "/usb1/1-2/1-2:1.0", "usb");
    const auto pci_card = sysfs.add_device("pci0000:00/0000:00:16.3", "pci");
    const auto built_in = sysfs.add_device("platform/serial8250", "platform");

    sysfs.add_tty("ttyUSB0", usb_serial);
    sysfs.add_tty("ttyACM0", acm_interface);
    sysfs.add_tty("rfcomm0", {});
    // Both ttyS entries report type 4. The one on a pci device becomes Pci, while the platform one
    // below becomes Unknown.
    sysfs.add_tty("ttyS4", pci_card, "4");
    sysfs.add_tty("ttyS0", built_in, "4");
    // A type of 0 drops the entry from the list, as does a tty with neither a device link nor an
    // rfcomm name (tty0 below).
    sysfs.add_tty("ttyS1", built_in, "0");  // no UART behind it
    sysfs.add_tty("tty0", {});              // a virtual terminal

    const auto devices = list_serial_ports(sysfs.root());
    // Expected in path order: "ttyA" < "ttyS" < "ttyU" and "ttyS0" < "ttyS4", so the lister must
    // sort. rfcomm0 has no device link yet is still Bluetooth.
    const std::vector<SerialDevice> expected{
        plain("/dev/rfcomm0", SerialKind::Bluetooth),
        usb("/dev/ttyACM0", 0x1546, 0x01a7, "u-blox 7", std::nullopt, std::nullopt),
        plain("/dev/ttyS0", SerialKind::Unknown),
        plain("/dev/ttyS4", SerialKind::Pci),
        usb("/dev/ttyUSB0", 0x067b, 0x2303, "USB-Serial Controller", "Prolific Technology Inc.", "A1B2C3"),
    };
    // Checking the size first keeps the indexed loop below within both vectors.
    ASSERT_EQ(devices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(devices[i], expected[i]) << expected[i].path;
}

TEST(SerialListing, RfcommWithDeviceLinkIsBluetooth) {
    FakeSysfs sysfs;
    // An rfcomm tty whose device link leads into a bluetooth subsystem directory is Bluetooth too,
    // not only one without a link.
    sysfs.add_tty("rfcomm1", sysfs.add_device("virtual/bluetooth/hci0", "bluetooth"));
    const auto devices = list_serial_ports(sysfs.root());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], plain("/dev/rfcomm1", SerialKind::Bluetooth));
    // The port source built over the same root must list exactly what the free function lists.
    EXPECT_EQ(system_serial_ports(sysfs.root())->list(), devices);
}

TEST(SerialListing, MissingTreeGivesAnEmptyList) {
    TempDir dir;
    // Both a root that does not exist and an existing but empty root give an empty list rather
    // than an error.
    EXPECT_TRUE(list_serial_ports(dir.path() / "missing").empty());
    EXPECT_TRUE(list_serial_ports(dir.path()).empty());
}

}  // namespace
}  // namespace sondrel::links
