#include "links/serial/serial_open.hpp"

// termios2 sets any rate, not only those of a B-constant; it comes from the
// kernel's headers, which cannot be mixed with the C library's <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "links/socket_fd.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {

namespace {

constexpr std::uint32_t lowest_rate = 300;
constexpr std::uint32_t highest_rate = 4'000'000;

struct StandardRate {
    std::uint32_t rate;
    unsigned int constant;
};

constexpr StandardRate standard_rates[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Input and output at `baud`: its B-constant when it has one (what every
// driver knows), else BOTHER with the rate itself.
void set_rate(termios2& settings, std::uint32_t baud) {
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    unsigned int constant = BOTHER;
    for (const auto& standard : standard_rates) {
        if (standard.rate == baud) constant = standard.constant;
    }
    settings.c_cflag |= constant;
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
}

// Raw bytes, 8 data bits, no parity, no flow control, modem lines ignored.
// Reads return at once (VMIN = VTIME = 0): the wait is poll's.
void make_raw_8n1(termios2& settings) {
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
}

class TtyPort final : public SerialPort {
public:
    TtyPort(SocketFd fd, std::chrono::milliseconds read_timeout) : fd_(std::move(fd)), timeout_(read_timeout) {}
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;
    // The exclusive flag belongs to the device, not to this descriptor: it
    // would outlive the close while another descriptor (of the user's
    // terminal program, say) keeps the device open.
    ~TtyPort() override { ::ioctl(fd_.get(), TIOCNXCL); }

    SerialRead read(std::span<char> buffer) override {
        pollfd watched{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(timeout_.count()));
        if (ready < 0) return {0, errno};
        if (ready == 0) return {0, ETIMEDOUT};
        const ssize_t count = ::read(fd_.get(), buffer.data(), buffer.size());
        if (count > 0) return {static_cast<std::size_t>(count), 0};
        if (count < 0) return {0, errno};
        // A device that went away (an unplugged adapter, the closed master
        // of a pseudo-terminal) is hung up: it reads 0 bytes for ever.
        if ((watched.revents & (POLLHUP | POLLERR)) != 0) return {0, EIO};
        if ((watched.revents & POLLNVAL) != 0) return {0, EBADF};
        return {0, 0};
    }

private:
    SocketFd fd_;
    std::chrono::milliseconds timeout_;
};

Error failure(const std::string& path, int error_number) {
    return Error{serial_open_error_text(path, error_number)};
}

}  // namespace

std::string serial_open_error_text(const std::string& path, int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return "Không thấy cổng " + path + " (cáp đã rút?)";
        case EACCES:
        case EPERM: return "Không có quyền mở cổng " + path;
        case EBUSY:
        case EWOULDBLOCK: return "Cổng " + path + " đang được ứng dụng khác dùng hoặc thiết bị không phản hồi";
        default: break;
    }
    return "Không mở được cổng " + path + ": " + os_error_text(error_number);
}

// A failed open is reported at once, never tried again at rate 0 (the
// device's own speed), because no failure here comes from the rate: a
// rate out of range is refused before the device is touched; open, the
// two locks and TCGETS2 do not involve the rate; and TCSETS2 never refuses
// one: a driver that cannot run at the rate asked for keeps the nearest it
// can, and the call succeeds. What does fail a step (no such device, no
// permission, a device in use, a path that is no terminal, a line hung up)
// fails it the same way at any rate.
Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path, std::uint32_t baud,
                                                     std::chrono::milliseconds read_timeout) {
    if (baud != 0 && (baud < lowest_rate || baud > highest_rate)) return failure(path, EINVAL);

    SocketFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return failure(path, errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return failure(path, errno);
    if (::ioctl(fd.get(), TIOCEXCL) != 0) return failure(path, errno);

    termios2 settings{};
    if (::ioctl(fd.get(), TCGETS2, &settings) != 0) return failure(path, errno);
    make_raw_8n1(settings);
    if (baud != 0) set_rate(settings, baud);
    if (::ioctl(fd.get(), TCSETS2, &settings) != 0) return failure(path, errno);
    // One stop bit is what NMEA 0183 sends; a device that cannot be told so
    // is used as it is.
    settings.c_cflag &= ~CSTOPB;
    (void)::ioctl(fd.get(), TCSETS2, &settings);
    // Bytes already buffered were received at the rate the device had before.
    (void)::ioctl(fd.get(), TCFLSH, TCIFLUSH);

    return std::unique_ptr<SerialPort>(std::make_unique<TtyPort>(std::move(fd), read_timeout));
}

}  // namespace sondrel::links
