// The UDP link against real datagrams on loopback.
#include <gtest/gtest.h>

#include <set>

#include "link_test_support.hpp"
#include "links/udp/udp_link.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::RunningLink;
using testing::UdpPortHolder;

// Drives the UDP link through a RunningLink on a free loopback port and checks what its status
// reports. The cases are sentences split across datagrams or sent with no line end, retries with
// growing delays while another socket holds the port exclusively, and sharing a port with a socket
// that allows it. The rest show that stop, or the shutdown option, ends the worker thread.
// UdpSender sends real datagrams and UdpPortHolder takes the port beforehand. Each test waits for
// a LinkState before it sends or asserts, because the status is read while the link's own thread
// is still working.
class UdpSender {
public:
    // The socket is opened once per sender. If socket() fails, fd_ is -1, and the failure only
    // shows when send asserts on the byte count.
    explicit UdpSender(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)), to_(testing::loopback_address(port)) {}
    ~UdpSender() { ::close(fd_); }
    void send(const std::string& datagram) {
        // An ASSERT inside a helper returns from send only, not from the test. A short count is
        // treated as a failure, because a datagram goes out whole or not at all.
        ASSERT_EQ(::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_),
                  static_cast<ssize_t>(datagram.size()));
    }

private:
    int fd_;
    sockaddr_in to_;
};

TEST(UdpLink, FramesSplitSentencesAndFlushesUnterminatedOnes) {
    const auto port = testing::free_port(SOCK_DGRAM);
    RunningLink link;
    link.start(LinkSpec::udp(port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Listening));
    EXPECT_EQ(link.status().endpoint, "0.0.0.0:" + std::to_string(port));
    UdpSender sender(port);

    // Half a sentence waits for the next datagram...
    const auto& sentence = testing::vdm_position;
    // The first 17 bytes carry no line end, so the link must keep them buffered rather than count
    // them as a sentence.
    sender.send(sentence.substr(0, 17));
    // The pause gives the link time to count the fragment by mistake; 150 ms is only a margin, not
    // a guarantee.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(link.status().sentences, 0u);
    // ...which completes it.
    sender.send(sentence.substr(17) + "\r\n");
    ASSERT_TRUE(testing::wait_until([&] { return link.status().sentences == 1; }));

    // A datagram without a line end is handled at once.
    sender.send(testing::rmc_fix);
    ASSERT_TRUE(testing::wait_until([&] { return link.status().sentences == 2; }));
    EXPECT_EQ(link.status().gps_fixes, 1u);

    // Both the AIS report and the own ship reached the store.
    ASSERT_TRUE(testing::wait_until([&] { return testing::stored_targets(link.store()).size() == 2; }));
}

TEST(UdpLink, ExclusivelyHeldPortIsReportedAndRetried) {
    const auto port = testing::free_port(SOCK_DGRAM);
    UdpPortHolder holder(port, false);
    ASSERT_TRUE(holder.bound());

    // Delays long enough that a busy machine still sees every retry.
    auto timings = testing::short_timings();
    // There are three delays, and once the list runs out the last one is reused, which is why four
    // waits are expected.
    timings.retry_delays = {300ms, 600ms, 900ms};
    RunningLink link(timings);
    link.start(LinkSpec::udp(port));
    const std::string in_use = "Cổng UDP " + std::to_string(port) +
                               " đang bị một ứng dụng khác chiếm riêng (không cho dùng chung). Hãy tắt ứng dụng đó "
                               "hoặc chọn cổng khác.";
    // Each retry shows the time left; the delays go 300, 600, 900, 900 ms.
    std::vector<std::chrono::milliseconds> waits;
    // Holds the deadline already sampled, so each retry is recorded once even though the predicate
    // is polled many times.
    std::optional<MonotonicTime> last_retry_at;
    ASSERT_TRUE(testing::wait_until([&] {
        const auto status = link.status();
        if (status.state == LinkState::Retrying && status.retry_at && status.retry_at != last_retry_at) {
            EXPECT_EQ(status.last_error, in_use);
            last_retry_at = status.retry_at;
            // ceil rounds the remaining time up. For example, a deadline 599.2 ms away gives 600
            // ms, which still meets the 600 ms upper bound.
            waits.push_back(std::chrono::ceil<std::chrono::milliseconds>(*status.retry_at - MonotonicClock::now()));
        }
        return waits.size() >= 4;
    }));
    // The time left when first seen lies within the delay and above the one before it.
    EXPECT_LE(waits[0], 300ms);
    EXPECT_GT(waits[1], 300ms);
    EXPECT_LE(waits[1], 600ms);
    EXPECT_GT(waits[2], 600ms);
    EXPECT_LE(waits[2], 900ms);
    // The fourth wait repeats the 900 ms delay. Its lower bound is only that it is longer than the
    // second delay.
    EXPECT_GT(waits[3], 600ms);
    EXPECT_LE(waits[3], 900ms);

    // Once the port is free the link listens and the error is gone.
    holder.release();
    ASSERT_TRUE(link.wait_for_state(LinkState::Listening));
    // Reaching Listening clears the error from the retries and sets connected_since.
    EXPECT_FALSE(link.status().last_error);
    EXPECT_TRUE(link.status().connected_since);
}

TEST(UdpLink, SharesAPortWithAProgramThatAllowsIt) {
    const auto port = testing::free_port(SOCK_DGRAM);
    // The second argument, true here and false in the exclusive cases, decides whether the holder
    // lets the port be shared.
    UdpPortHolder holder(port, true);
    ASSERT_TRUE(holder.bound());
    RunningLink link;
    link.start(LinkSpec::udp(port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Listening));
}

TEST(UdpLink, StopEndsTheThreadWhileNothingArrives) {
    const auto port = testing::free_port(SOCK_DGRAM);
    RunningLink link;
    link.start(LinkSpec::udp(port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Listening));
    link.stop();
    // This is checked right after stop returns, with no waiting, so stop must not return while the
    // thread still runs, even when no datagram ever arrives.
    EXPECT_TRUE(link.thread_finished());
    const auto status = link.status();
    EXPECT_EQ(status.state, LinkState::Stopped);
    EXPECT_FALSE(status.connected_since);
}

TEST(UdpLink, ShutdownEndsTheThreadDuringARetryWait) {
    const auto port = testing::free_port(SOCK_DGRAM);
    UdpPortHolder holder(port, false);
    auto timings = testing::short_timings();
    // A 30 s delay keeps the thread inside the retry wait when shutdown is set. The 5 s limit
    // below shows the wait is cut short rather than sat out.
    timings.retry_delays = {30s};
    RunningLink link(timings);
    link.start(LinkSpec::udp(port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Retrying));
    // Only the shutdown option is set and stop is never called, so the waiting thread must notice
    // the flag by itself.
    link.options().shutdown = true;
    ASSERT_TRUE(testing::wait_until([&] { return link.thread_finished(); }, 5s));
    EXPECT_EQ(link.status().state, LinkState::Stopped);
    // A stopped link shows no pending retry time.
    EXPECT_FALSE(link.status().retry_at);
}

TEST(UdpLink, OpenErrorTexts) {
    // EACCES and EPERM share one permission text. Other errno values fall to a general text that
    // adds the system's message and its number.
    EXPECT_EQ(udp_open_error_text(80, EACCES), "Không có quyền mở cổng UDP 80");
    EXPECT_EQ(udp_open_error_text(80, EPERM), "Không có quyền mở cổng UDP 80");
    EXPECT_EQ(udp_open_error_text(10110, EINVAL),
              "Không mở được cổng UDP 10110: Invalid argument (os error 22)");
}

}  // namespace
}  // namespace sondrel::links
