// Which device paths are used at all, and which devices get an automatic
// link: the macOS call-out devices keep their answers, and the Linux serial
// devices are usable too, while built-in UARTs are never probed on their own.
#include <gtest/gtest.h>

#include "links/serial/serial_device.hpp"

namespace sondrel::links {
namespace {

SerialDevice device_of(const char* path, SerialKind kind) {
    SerialDevice device;
    device.path = path;
    device.kind = kind;
    return device;
}

TEST(SerialPathFilter, AcceptsCallOutAndLinuxSerialDevices) {
    struct Case {
        const char* path;
        bool usable;
    };
    const Case cases[] = {
        {"/dev/cu.usbserial-110", true},
        {"/dev/tty.usbserial-110", false},  // the dial-in side is never used
        {"/dev/cu.debug-console", false},
        {"/dev/cu.Bluetooth-Incoming-Port", false},
        {"/dev/cu.BLUETOOTH-INCOMING-PORT", false},
        {"/dev/cu.", true},
        {"/dev/cu", false},  // 7 bytes
        {"", false},
        {"/dev/ttyUSB0", true},
        {"/dev/ttyACM0", true},
        {"/dev/ttyS0", true},
        {"/dev/ttyAMA0", true},
        {"/dev/rfcomm0", true},
        {"/dev/pts/3", false},
        {"/dev/tty1", false},
        {"/dev/console", false},
        {"/dev/ttyusb0", false},  // device names are case-sensitive on Linux
        {"/dev/ttyUSB0-debug-console", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_usable_serial_path(c.path), c.usable) << c.path;
}

TEST(SerialCandidate, UsbDevicesAndUsbSerialNamesOnly) {
    struct Case {
        const char* path;
        SerialKind kind;
        bool candidate;
    };
    const Case cases[] = {
        {"/dev/cu.usbserial-110", SerialKind::Usb, true},
        {"/dev/tty.usbserial-110", SerialKind::Usb, false},
        {"/dev/cu.MyBlueToothGPS", SerialKind::Usb, false},
        {"/dev/cu.usbmodem1101", SerialKind::Usb, true},
        {"/dev/cu.anything", SerialKind::Usb, true},
        {"/dev/cu.usbserial-1", SerialKind::Bluetooth, false},
        {"/dev/cu.usbserial-1", SerialKind::Unknown, true},
        {"/dev/cu.SLAB_USBtoUART", SerialKind::Unknown, true},
        {"/dev/cu.wchusbserial1410", SerialKind::Pci, true},
        {"/dev/cu.wlan-debug", SerialKind::Unknown, false},
        {"/dev/cu.debug-console", SerialKind::Usb, false},
        {"/dev/ttyUSB0", SerialKind::Usb, true},
        {"/dev/ttyUSB0", SerialKind::Unknown, true},  // as a link label is decided
        {"/dev/ttyACM0", SerialKind::Usb, true},
        {"/dev/ttyACM0", SerialKind::Unknown, true},
        {"/dev/ttyS0", SerialKind::Unknown, false},  // a built-in UART
        {"/dev/ttyS4", SerialKind::Pci, false},
        {"/dev/ttyAMA0", SerialKind::Unknown, false},
        {"/dev/rfcomm0", SerialKind::Bluetooth, false},
        {"/dev/rfcomm0", SerialKind::Unknown, false},
        {"/dev/pts/3", SerialKind::Usb, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_serial_candidate(device_of(c.path, c.kind)), c.candidate)
            << c.path << " as " << serial_kind_text(c.kind);
    }
}

TEST(SerialKind, Texts) {
    EXPECT_EQ(serial_kind_text(SerialKind::Usb), "usb");
    EXPECT_EQ(serial_kind_text(SerialKind::Bluetooth), "bluetooth");
    EXPECT_EQ(serial_kind_text(SerialKind::Pci), "pci");
    EXPECT_EQ(serial_kind_text(SerialKind::Unknown), "unknown");
}

}  // namespace
}  // namespace sondrel::links
