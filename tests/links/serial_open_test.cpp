// Opening a real terminal device: a pseudo-terminal's slave, whose line
// settings the master reads back after the port is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "links/serial/serial_open.hpp"
#include "links/pseudo_terminal.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::LineSettings;
using testing::PseudoTerminal;
using testing::read_line_settings;

// The settings every successful open must leave behind: 8 data bits, no parity, one stop bit, no
// line editing, echo or CR/output translation, modem lines ignored and the receiver enabled.
void expect_raw_8n1(const LineSettings& line) {
    EXPECT_TRUE(line.eight_bits);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.two_stop_bits);
    EXPECT_FALSE(line.canonical);
    EXPECT_FALSE(line.echo);
    EXPECT_FALSE(line.cr_to_nl);
    EXPECT_FALSE(line.output_processing);
    EXPECT_TRUE(line.modem_lines_ignored);
    EXPECT_TRUE(line.receiver_on);
}

// Rates 4800 and 115200 are expected to be set through a rate constant, while 250000 is expected
// to be set by other means, as rate_by_constant reports.
TEST(SerialOpen, RawEightNoneOneAtTheGivenRate) {
    struct Case {
        std::uint32_t rate;
        bool by_constant;
    };
    for (const Case c : {Case{4800, true}, Case{115200, true}, Case{250000, false}}) {
        PseudoTerminal pty;
        // The slave starts cooked at 9600, so every raw flag and every rate checked below must
        // have been changed by open itself.
        testing::set_cooked_settings(pty.slave(), 9600);
        // The third argument is the read time-out; ReadsBytesTimesOutAndSeesAHangUp shows an idle
        // read lasting about that long.
        auto port = open_serial_port(pty.slave_path(), c.rate, 250ms);
        ASSERT_TRUE(port.ok()) << port.error();
        // The master reads the terminal's settings, so they reflect what open set through the
        // slave.
        const auto line = read_line_settings(pty.master());
        EXPECT_EQ(line.rate, c.rate);
        EXPECT_EQ(line.rate_by_constant, c.by_constant) << c.rate;
        expect_raw_8n1(line);
    }
}

// A rate of 0 leaves the 57600 set beforehand in place, while the port is still switched to raw
// 8N1.
TEST(SerialOpen, RateZeroKeepsTheSpeed) {
    PseudoTerminal pty;
    testing::set_cooked_settings(pty.slave(), 57600);
    auto port = open_serial_port(pty.slave_path(), 0, 250ms);
    ASSERT_TRUE(port.ok()) << port.error();
    const auto line = read_line_settings(pty.master());
    EXPECT_EQ(line.rate, 57600u);
    expect_raw_8n1(line);
}

// The first port stays open so that the second attempt on the same device is refused with the busy
// text.
TEST(SerialOpen, FailureTexts) {
    PseudoTerminal pty;
    auto first = open_serial_port(pty.slave_path(), 4800, 250ms);
    ASSERT_TRUE(first.ok()) << first.error();
    // Refused for everyone while the first port is open, root included.
    auto second = open_serial_port(pty.slave_path(), 4800, 250ms);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(),
              "Cổng " + pty.slave_path() + " đang được ứng dụng khác dùng hoặc thiết bị không phản hồi");
    // Closing the first port frees the device.
    first = open_serial_port("/dev/ttyUSB-not-there-at-all", 4800, 250ms);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "Không thấy cổng /dev/ttyUSB-not-there-at-all (cáp đã rút?)");
    EXPECT_TRUE(open_serial_port(pty.slave_path(), 4800, 250ms).ok());

    // /dev/null opens fine but is not a terminal, so configuring it fails with errno 25, and the
    // text carries the system message and number.
    auto not_a_terminal = open_serial_port("/dev/null", 4800, 250ms);
    ASSERT_FALSE(not_a_terminal.ok());
    EXPECT_EQ(not_a_terminal.error(), "Không mở được cổng /dev/null: Inappropriate ioctl for device (os error 25)");

    // Rates just below 300 and just above 4,000,000 are refused, and the failure comes back as
    // errno 22 with the port path.
    for (const std::uint32_t rate : {299u, 4'000'001u}) {
        auto refused = open_serial_port(pty.slave_path(), rate, 250ms);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Không mở được cổng " + pty.slave_path() + ": Invalid argument (os error 22)");
    }
}

// What `open` answers in a child process that runs as the user "nobody":
// "opened" or the failure text.
std::string open_as_ordinary_user(const std::string& path) {
    // A pipe carries the child's answer back. The parent closes its write end so that its read
    // loop sees end of file once the child exits.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string answer = "cannot become nobody";
        // The group must be dropped before the user, because after setuid succeeds the process can
        // no longer change its group id. If either call fails, the answer stays "cannot become
        // nobody".
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            auto port = open_serial_port(path, 4800, 250ms);
            answer = port.ok() ? "opened" : port.error();
        }
        (void)!::write(pipe_ends[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char buffer[512];
    // Reads until end of file (the child has called _exit and closed its end) or an error, so
    // answers longer than one buffer are joined.
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    // If pipe failed this was already "no pipe"; otherwise it is whatever the child wrote, which
    // may be empty if fork failed.
    return answer;
}

// Switching a child to another user needs root, so the test is skipped otherwise.
TEST(SerialOpen, ExclusiveFlagStopsOrdinaryUsersAndIsClearedOnClose) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    PseudoTerminal pty;
    // Mode 0666 means file permissions cannot refuse the child, so only the port's exclusive flag
    // can.
    ASSERT_EQ(::chmod(pty.slave_path().c_str(), 0666), 0);
    {
        auto port = open_serial_port(pty.slave_path(), 4800, 250ms);
        ASSERT_TRUE(port.ok()) << port.error();
        // While this port is open, the child gets the busy text, even though the device node is
        // world-writable.
        EXPECT_EQ(open_as_ordinary_user(pty.slave_path()),
                  "Cổng " + pty.slave_path() + " đang được ứng dụng khác dùng hoặc thiết bị không phản hồi");
    }
    // The device stays open through the pair's own descriptor, yet the flag
    // went with the port.
    EXPECT_EQ(open_as_ordinary_user(pty.slave_path()), "opened");
}

// One port goes through an idle read that ends at the time-out, a read that returns bytes
// unchanged, and a read after the far end has gone.
TEST(SerialOpen, ReadsBytesTimesOutAndSeesAHangUp) {
    PseudoTerminal pty;
    auto port = open_serial_port(pty.slave_path(), 4800, 100ms);
    ASSERT_TRUE(port.ok()) << port.error();
    char buffer[64];

    const auto started = std::chrono::steady_clock::now();
    // With no data, the read returns 0 bytes after roughly the 100ms time-out (90ms allows for
    // timer slack), and the error is one is_passing_serial_error treats as passing.
    const auto idle = (*port)->read(buffer);
    EXPECT_EQ(idle.count, 0u);
    EXPECT_TRUE(is_passing_serial_error(idle.error)) << idle.error;
    EXPECT_GE(std::chrono::steady_clock::now() - started, 90ms);

    // Bytes written on the master arrive at the slave, which the port reads.
    ASSERT_TRUE(pty.write_to_link("$GPGLL\r\n"));
    const auto read = (*port)->read(buffer);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(std::string(buffer, read.count), "$GPGLL\r\n");  // raw: no CR translation

    // The far end going away is an error at once, not empty reads for ever.
    pty.close_master();
    // Once the master is closed, the read fails with EIO and a count of 0, and the check classes
    // that error as not passing, so a caller can stop reading instead of looping.
    const auto lost = (*port)->read(buffer);
    EXPECT_EQ(lost.count, 0u);
    EXPECT_EQ(lost.error, EIO);
    EXPECT_FALSE(is_passing_serial_error(lost.error));
}

}  // namespace
}  // namespace sondrel::links
