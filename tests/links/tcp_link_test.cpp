// TCP and gpsd links against small NMEA servers on loopback.
#include <gtest/gtest.h>
#include <poll.h>

#include <mutex>

#include "link_test_support.hpp"
#include "links/tcp/tcp_link.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::RunningLink;

// A loopback TCP server that hands each accepted connection to `serve` on
// its own thread, and records what each connection sent before it ended.
class TestServer {
public:
    using Serve = std::function<void(int fd)>;

    // The listener is bound and listening before the acceptor thread starts, so a client can
    // connect as soon as port() is known.
    explicit TestServer(Serve serve) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        port_ = testing::bind_loopback(listener_);
        ::listen(listener_, 8);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    // done_ ends accept_loop within one 10ms poll. The acceptor is joined before the connection
    // threads because it is the only thread that appends to connections_. Each serve function must
    // return on its own, since the connection threads are joined without being told to stop.
    ~TestServer() {
        done_ = true;
        acceptor_.join();
        for (auto& thread : connections_) thread.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    // The number of connections accepted so far, safe to read from the test thread while the
    // acceptor counts.
    int accepted() const { return accepted_.load(); }
    // What each finished connection sent, in the order they were accepted.
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    bool stopping() const { return done_.load(); }

    // Reads what the peer sends for `window` (or until it closes).
    static std::string read_for(int fd, std::chrono::milliseconds window) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + window;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    // Called by a serve function once it has gathered what its connection sent; the mutex guards
    // against connections finishing at the same time.
    void record(std::string bytes) {
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(bytes));
    }

private:
    // Each accepted connection runs serve on its own thread, which closes the socket after serve
    // returns, so serve must not close it. accept failures are skipped and do not count as
    // accepted.
    void accept_loop() {
        while (!done_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++accepted_;
            connections_.emplace_back([this, fd] {
                serve_(fd);
                ::close(fd);
            });
        }
    }

    Serve serve_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

// MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that would
// end the test process. The result is ignored.
void send_text(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// The endpoint text used by the link's messages for an IPv4 host.
std::string endpoint_of(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The remaining wait of every retry the link shows, once per retry.
class RetryWatcher {
public:
    // Records one entry per distinct retry_at, so polling the same retry many times counts it
    // once. The wait is the time still left when the retry is first seen, rounded up; it can only
    // be at or below the configured delay. For example, a 600ms delay seen 50ms late records about
    // 550ms.
    void look(const LinkStatusBlock& status) {
        if (status.state == LinkState::Retrying && status.retry_at && status.retry_at != last_) {
            last_ = status.retry_at;
            waits.push_back(std::chrono::ceil<std::chrono::milliseconds>(*status.retry_at - MonotonicClock::now()));
            errors.push_back(status.last_error.value_or(""));
        }
    }
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::string> errors;

private:
    std::optional<MonotonicTime> last_;
};

// The delays are 300, 600 and 900ms. The bounds show that the third and fourth retries both use
// the last delay: waits[2] exceeds 600ms, and waits[3] lies in (600, 900]. So the list does not
// wrap back to 300ms once it runs out.
TEST(TcpLink, RefusedConnectionIsRetriedWithGrowingDelays) {
    const auto port = testing::free_port(SOCK_STREAM);
    // Delays long enough that a busy machine still sees every retry.
    auto timings = testing::short_timings();
    timings.retry_delays = {300ms, 600ms, 900ms};
    RunningLink link(timings);
    link.start(LinkSpec::tcp("127.0.0.1", port));
    RetryWatcher watcher;
    ASSERT_TRUE(testing::wait_until([&] {
        watcher.look(link.status());
        return watcher.waits.size() >= 4;
    }));
    for (const auto& error : watcher.errors) {
        EXPECT_EQ(error, endpoint_of(port) + " từ chối kết nối (chưa bật máy chủ NMEA?)");
    }
    EXPECT_LE(watcher.waits[0], 300ms);
    EXPECT_GT(watcher.waits[1], 300ms);
    EXPECT_LE(watcher.waits[1], 600ms);
    EXPECT_GT(watcher.waits[2], 600ms);
    EXPECT_GT(watcher.waits[3], 600ms);
    EXPECT_LE(watcher.waits[3], 900ms);
}

// A backlog of 0 with one client already queued is meant to leave the link's handshake unanswered.
TEST(TcpLink, ServerThatNeverAnswersTheHandshakeTimesOut) {
    // A listener whose only queue place is taken drops further handshakes,
    // so the link's connect attempt runs into its time-out.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::uint16_t port = testing::bind_loopback(listener);
    ASSERT_NE(port, 0) << "bind";
    ASSERT_EQ(::listen(listener, 0), 0);
    const int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = testing::loopback_address(port);
    ASSERT_EQ(::connect(queued, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    auto timings = testing::short_timings();
    // A 200ms connect time-out ends the attempt quickly, and a single 30s delay keeps the link in
    // Retrying long enough to read its error.
    timings.tcp_connect_timeout = 200ms;
    timings.retry_delays = {30s};
    RunningLink link(timings);
    link.start(LinkSpec::tcp("127.0.0.1", port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Retrying));
    EXPECT_EQ(link.status().last_error, "Hết thời gian kết nối tới " + endpoint_of(port));
    link.stop();
    ::close(queued);
    ::close(listener);
}

// The server stays silent for 3s, longer than the one second the error text reports. So the link
// must give up on a connection that is open but sends nothing, and then connect again, which the
// second accept shows.
TEST(TcpLink, SilentServerIsDroppedAndConnectedAgain) {
    TestServer server([&](int fd) { TestServer::read_for(fd, 3s); });
    RunningLink link;
    link.start(LinkSpec::tcp("127.0.0.1", server.port()));
    ASSERT_TRUE(link.wait_for_state(LinkState::Connected));
    EXPECT_EQ(link.status().endpoint, endpoint_of(server.port()));
    EXPECT_TRUE(link.status().connected_since);
    RetryWatcher watcher;
    ASSERT_TRUE(testing::wait_until([&] {
        watcher.look(link.status());
        return !watcher.errors.empty();
    }));
    EXPECT_EQ(watcher.errors[0],
              "Không có dữ liệu từ " + endpoint_of(server.port()) + " trong 1 giây, đang kết nối lại");
    // Leaving Connected clears connected_since.
    EXPECT_FALSE(link.status().connected_since);
    ASSERT_TRUE(testing::wait_until([&] { return server.accepted() >= 2; }));
    link.stop();
}

// Each connection sends two sentences and closes after 50ms. Since data arrived, the retry delays
// start over, and every observed wait stays at or below the first delay.
TEST(TcpLink, ClosedConnectionAfterSentencesStartsTheDelaysAgain) {
    TestServer server([&](int fd) {
        send_text(fd, testing::vdm_position + "\r\n" + testing::rmc_fix + "\r\n");
        std::this_thread::sleep_for(50ms);
    });
    RunningLink link;
    link.start(LinkSpec::tcp("127.0.0.1", server.port()));
    RetryWatcher watcher;
    ASSERT_TRUE(testing::wait_until([&] {
        watcher.look(link.status());
        return watcher.waits.size() >= 3;
    }));
    // Every connection delivered sentences, so every wait is the first delay.
    for (const auto wait : watcher.waits) EXPECT_LE(wait, 100ms);
    EXPECT_EQ(watcher.errors[0], endpoint_of(server.port()) + " đã đóng kết nối");
    // At least three retries mean at least three finished connections, each with two sentences, so
    // at least 6. The stored targets still number 2, because repeating the same sentences does not
    // add targets.
    EXPECT_GE(link.status().sentences, 6u);
    EXPECT_EQ(testing::stored_targets(link.store()).size(), 2u);
}

// Each serve reads for 300ms, sends a fix, then reads 200ms more. The gpsd link must send exactly
// one watch command per connection, not another after data arrives, and the plain tcp link must
// send nothing.
TEST(TcpLink, GpsdWatchIsSentOncePerConnectionAndNeverOnTcp) {
    auto serve = [](TestServer& server, int fd) {
        std::string got = TestServer::read_for(fd, 300ms);
        send_text(fd, testing::rmc_fix + "\r\n");
        got += TestServer::read_for(fd, 200ms);
        server.record(std::move(got));
    };
    // The serve lambda cannot name the server it belongs to, so it goes through a pointer set
    // right after construction. This happens before any link starts, so no connection can arrive
    // while the pointer is still null.
    TestServer* gpsd_server = nullptr;
    TestServer gpsd([&](int fd) { serve(*gpsd_server, fd); });
    gpsd_server = &gpsd;
    TestServer* tcp_server = nullptr;
    TestServer tcp([&](int fd) { serve(*tcp_server, fd); });
    tcp_server = &tcp;

    RunningLink gpsd_link;
    gpsd_link.start(LinkSpec::gpsd("127.0.0.1", gpsd.port()));
    RunningLink tcp_link;
    tcp_link.start(LinkSpec::tcp("127.0.0.1", tcp.port()));
    ASSERT_TRUE(testing::wait_until([&] { return gpsd.received().size() >= 2 && tcp.received().size() >= 2; }));

    for (const auto& bytes : gpsd.received()) {
        EXPECT_EQ(bytes, "?WATCH={\"enable\":true,\"nmea\":true};\n");
        EXPECT_EQ(bytes.size(), 36u);
    }
    for (const auto& bytes : tcp.received()) EXPECT_EQ(bytes, "");
    EXPECT_GE(gpsd_link.status().sentences, 2u);
}

// The probe had read the fix and the first 20 characters of the position sentence. The link must
// join that prefix with the remainder the server sends. It then counts one fix and one AIS message
// on the handed-over socket, while the server still sees only one accepted connection.
TEST(TcpLink, HandedOffConnectionIsReadWithoutConnectingAgain) {
    TestServer* server_ref = nullptr;
    TestServer server([&](int fd) {
        // The probe's read already took the first sentence and the start of
        // the second; the server sends the rest of it.
        std::string got = TestServer::read_for(fd, 300ms);
        send_text(fd, testing::vdm_position.substr(20) + "\r\n");
        got += TestServer::read_for(fd, 2s);
        server_ref->record(std::move(got));
    });
    server_ref = &server;

    auto address = resolve_first_address("127.0.0.1", server.port());
    ASSERT_TRUE(address.ok());
    auto connected = connect_with_timeout(*address, 1s);
    ASSERT_TRUE(connected.ok());

    RunningLink link;
    link.start(LinkSpec::gpsd("127.0.0.1", server.port()),
               Handoff(testing::rmc_fix + "\r\n" + testing::vdm_position.substr(0, 20),
                       std::move(connected).value()));
    ASSERT_TRUE(testing::wait_until([&] { return link.status().sentences >= 2; }));
    const auto status = link.status();
    EXPECT_EQ(status.state, LinkState::Connected);
    EXPECT_EQ(status.gps_fixes, 1u);
    EXPECT_EQ(status.ais_messages, 1u);
    EXPECT_EQ(server.accepted(), 1);
    // Stopping closes the connection, so the server's 2s read ends early and the record arrives.
    link.stop();
    ASSERT_TRUE(testing::wait_until([&] { return server.received().size() == 1; }));
    // No watch command on a handed-off gpsd connection: the probe sent it.
    EXPECT_EQ(server.received()[0], "");
    EXPECT_EQ(link.status().state, LinkState::Stopped);
}

TEST(TcpLink, GpsdLinkSendsTheWatchOnEveryConnectionAfterAHandOff) {
    // The hand-off's connection gets no watch (the probe sent it); once it is
    // lost, every connection the link makes itself is a fresh one and asks
    // gpsd for NMEA again.
    TestServer* server_ref = nullptr;
    // Each connection is read for 300ms and then closed by the server, which forces the link to
    // reconnect; three records mean at least two connections the link made itself.
    TestServer server([&](int fd) { server_ref->record(TestServer::read_for(fd, 300ms)); });
    server_ref = &server;
    auto address = resolve_first_address("127.0.0.1", server.port());
    ASSERT_TRUE(address.ok());
    auto connected = connect_with_timeout(*address, 1s);
    ASSERT_TRUE(connected.ok());

    RunningLink link;
    link.start(LinkSpec::gpsd("127.0.0.1", server.port()),
               Handoff(testing::rmc_fix + "\r\n", std::move(connected).value()));
    ASSERT_TRUE(testing::wait_until([&] { return server.received().size() >= 3; }));
    link.stop();
    const auto received = server.received();
    EXPECT_EQ(received[0], "");
    for (std::size_t i = 1; i < received.size(); ++i) EXPECT_EQ(received[i], gpsd_watch_command) << i;
}

// The server waits up to 3s for the handed-over socket to be closed; recv returning 0 is the clean
// close it looks for.
TEST(TcpLink, UnusedHandoffIsClosedWhenTheLinkStops) {
    std::atomic<bool> peer_saw_close{false};
    TestServer server([&](int fd) {
        pollfd waiting{fd, POLLIN, 0};
        ::poll(&waiting, 1, 3000);
        char byte;
        if (::recv(fd, &byte, 1, 0) == 0) peer_saw_close = true;
    });
    auto address = resolve_first_address("127.0.0.1", server.port());
    auto connected = connect_with_timeout(*address, 1s);
    ASSERT_TRUE(connected.ok());
    {
        RunningLink link;
        // The shutdown option is set before start, so the link ends without ever using the
        // hand-off, yet the socket must still be closed.
        link.options().shutdown = true;  // the link ends before it takes the hand-off
        link.start(LinkSpec::tcp("127.0.0.1", server.port()), Handoff("", std::move(connected).value()));
        ASSERT_TRUE(testing::wait_until([&] { return link.thread_finished(); }));
        EXPECT_EQ(link.status().state, LinkState::Stopped);
    }
    ASSERT_TRUE(testing::wait_until([&] { return peer_saw_close.load(); }));
}

// Stop must end a 30s retry wait promptly, leave the state Stopped and clear retry_at.
TEST(TcpLink, StopDuringALongRetryWait) {
    const auto port = testing::free_port(SOCK_STREAM);
    auto timings = testing::short_timings();
    timings.retry_delays = {30s};
    RunningLink link(timings);
    link.start(LinkSpec::tcp("127.0.0.1", port));
    ASSERT_TRUE(link.wait_for_state(LinkState::Retrying));
    link.stop();
    EXPECT_EQ(link.status().state, LinkState::Stopped);
    EXPECT_FALSE(link.status().retry_at);
}

TEST(TcpConnect, NamesWithBothFamiliesUseTheIpv4Address) {
    // "localhost" comes from the hosts file; ask for it with an IPv6 twin
    // where the system has one.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        // Both the name and the IPv4 literal must resolve to an AF_INET address first, while the
        // IPv6 literal below yields AF_INET6.
        auto address = resolve_first_address(host, 10110);
        ASSERT_TRUE(address.ok()) << host;
        EXPECT_EQ(address->storage.ss_family, AF_INET) << host;
    }
    auto v6 = resolve_first_address("::1", 10110);
    ASSERT_TRUE(v6.ok());
    EXPECT_EQ(v6->storage.ss_family, AF_INET6);
}

TEST(TcpConnect, ErrorTexts) {
    // NotFound names only the host. Refused and TimedOut use host:port, with an IPv6 literal in
    // brackets. Other adds the detail text after the endpoint.
    const std::tuple<NetError, std::string, std::string> cases[] = {
        {{NetErrorKind::NotFound, "no address"}, "nowhere.example", "Không tìm thấy máy nowhere.example"},
        {{NetErrorKind::Refused, "x"}, "::1", "[::1]:10110 từ chối kết nối (chưa bật máy chủ NMEA?)"},
        {{NetErrorKind::TimedOut, "x"}, "10.0.0.9", "Hết thời gian kết nối tới 10.0.0.9:10110"},
        {{NetErrorKind::Other, "Name or service not known"}, "bad.host",
         "Không kết nối được bad.host:10110: Name or service not known"},
    };
    for (const auto& [error, host, text] : cases) EXPECT_EQ(connect_error_text(host, 10110, error), text);
    EXPECT_EQ(net_error_from_errno(ECONNREFUSED).kind, NetErrorKind::Refused);
    EXPECT_EQ(net_error_from_errno(ETIMEDOUT).kind, NetErrorKind::TimedOut);
    // EAGAIN counts as a time-out, while an unreachable host falls into Other.
    EXPECT_EQ(net_error_from_errno(EAGAIN).kind, NetErrorKind::TimedOut);
    EXPECT_EQ(net_error_from_errno(EHOSTUNREACH).kind, NetErrorKind::Other);
}

// The same 36-byte length the gpsd servers above check on the wire, ending in a newline.
TEST(TcpConnect, WatchCommandIsThirtySixBytes) {
    EXPECT_EQ(gpsd_watch_command.size(), 36u);
    EXPECT_EQ(gpsd_watch_command.back(), '\n');
}

}  // namespace
}  // namespace sondrel::links
