/*
 * Provides the system SerialPorts: listing goes to the sysfs scan under the given root, and
 * opening goes to the termios open. is_passing_serial_error sorts read errors for the link loops,
 * which read again on a passing one and leave the port on any other.
 */
#include "links/serial/serial_ports.hpp"

#include <cerrno>

#include "links/serial/serial_listing.hpp"
#include "links/serial/serial_open.hpp"

namespace sondrel::links {

namespace {

class SystemSerialPorts final : public SerialPorts {
public:
    explicit SystemSerialPorts(std::filesystem::path sysfs_root) : sysfs_root_(std::move(sysfs_root)) {}

    std::vector<SerialDevice> list() override { return list_serial_ports(sysfs_root_); }

    Result<std::unique_ptr<SerialPort>> open(const std::string& path, std::uint32_t baud,
                                             std::chrono::milliseconds read_timeout) override {
        return open_serial_port(path, baud, read_timeout);
    }

private:
    std::filesystem::path sysfs_root_;
};

}  // namespace

// Timeouts, would-block and interruptions all return true; every other errno, EIO from a hung-up
// device included, returns false.
bool is_passing_serial_error(int error_number) {
    return error_number == ETIMEDOUT || error_number == EAGAIN || error_number == EWOULDBLOCK ||
           error_number == EINTR;
}

std::shared_ptr<SerialPorts> system_serial_ports(std::filesystem::path sysfs_root) {
    return std::make_shared<SystemSerialPorts>(std::move(sysfs_root));
}

}  // namespace sondrel::links
