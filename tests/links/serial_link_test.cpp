// The serial link thread against a pseudo-terminal. A fake instrument on the
// master side looks at the rate the link set on the line and answers the
// way a real one does: NMEA at its own rate (4800), noise at any other.
// Timings are short, so every window, wait and silence happens in a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "links/serial/serial_link.hpp"
#include "links/link_test_support.hpp"
#include "links/pseudo_terminal.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::RunningLink;
using testing::wait_until;

constexpr std::uint32_t instrument_rate = 4800;

// A sentence with its checksum.
std::string sentence(const std::string& body) {
    std::uint8_t sum = 0;
    for (const char c : body.substr(1)) sum ^= static_cast<std::uint8_t>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

// Position reports of four vessels (the payload's third character is part
// of the MMSI).
std::string position_report(char vessel) {
    return sentence(std::string("!AIVDM,1,1,,A,15") + vessel + "Tgt0PAso;90TKcjM8h6g208CQ,0");
}

const std::string junk(64, '\xff');

LinkTimings serial_timings() {
    LinkTimings timings = testing::short_timings();
    timings.baud_probe_window = 300ms;
    timings.baud_probe_long_window = 1500ms;
    timings.serial_timeout = 50ms;
    timings.silence_limit = 1000ms;
    return timings;
}

// The instrument at the far end of the line: `act` runs every 10 ms with
// the rate the link has set, until the instrument is dropped.
class Instrument {
public:
    Instrument(PseudoTerminal& pty, std::function<void(std::uint32_t rate)> act)
        : thread_([this, &pty, act = std::move(act)] {
              while (!stop_) {
                  act(testing::read_line_settings(pty.master()).rate);
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument() { halt(); }

    void halt() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::set<std::uint32_t> stored_mmsis(const AisStore& store) {
    std::set<std::uint32_t> mmsis;
    for (const auto& target : testing::stored_targets(store)) mmsis.insert(target.mmsi);
    return mmsis;
}

std::string endpoint_at(const PseudoTerminal& pty, std::uint32_t rate) {
    return pty.slave_path() + " @ " + std::to_string(rate);
}

LinkSpec probing(const PseudoTerminal& pty, std::vector<std::uint32_t> rates = {}) {
    return LinkSpec::serial(pty.slave_path(), std::move(rates), 0);
}

TEST(SerialLink, ProbeSettlesOnTheRateThatCarriesNmea) {
    PseudoTerminal pty;
    int tick = 0;
    Instrument instrument(pty, [&](std::uint32_t rate) {
        if (rate != instrument_rate) {
            pty.write_to_link(junk);
        } else if (++tick % 10 == 0) {
            pty.write_to_link(position_report('R') + "\r\n" + position_report('S') + "\r\n");
        }
    });
    RunningLink link(serial_timings());
    link.start(probing(pty));  // 38400 first, then 4800

    ASSERT_TRUE(link.wait_for_state(LinkState::Connected)) << link.status().last_error.value_or("");
    const auto status = link.status();
    EXPECT_EQ(status.endpoint, endpoint_at(pty, instrument_rate));
    EXPECT_FALSE(status.probing);
    EXPECT_FALSE(status.last_error);
    EXPECT_GE(status.sentences, 2u);  // the probe's two sentences are counted
    EXPECT_EQ(stored_mmsis(link.store()).size(), 2u);
}

TEST(SerialLink, LinesAfterTheConfirmingSentenceAreHandled) {
    PseudoTerminal pty;
    int ticks_at_rate = 0;
    Instrument instrument(pty, [&](std::uint32_t rate) {
        if (rate != instrument_rate) {
            pty.write_to_link(junk);
            return;
        }
        // Once, after the link has opened the port: two sentences that
        // settle the rate, a third in the same read, and half of a fourth
        // whose end comes later.
        const std::string fourth = position_report('U');
        if (++ticks_at_rate == 5) {
            pty.write_to_link(position_report('R') + "\r\n" + position_report('S') + "\r\n" + position_report('T') +
                              "\r\n" + fourth.substr(0, 20));
        } else if (ticks_at_rate == 25) {
            pty.write_to_link(fourth.substr(20) + "\r\n");
        }
    });
    RunningLink link(serial_timings());
    link.start(probing(pty, {9600, instrument_rate}));

    ASSERT_TRUE(link.wait_for_state(LinkState::Connected));
    EXPECT_TRUE(wait_until([&] { return link.status().sentences == 4; })) << link.status().sentences;
    EXPECT_EQ(stored_mmsis(link.store()).size(), 4u);
}

TEST(SerialLink, SilentDeviceGetsTheWaitingTextAndTheLongWindow) {
    PseudoTerminal pty;
    RunningLink link(serial_timings());
    link.start(probing(pty, {4800, 9600}));

    // When each rate began to be listened to, in order.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> windows;
    ASSERT_TRUE(wait_until(
        [&] {
            const auto endpoint = link.status().endpoint;
            if (windows.empty() || windows.back().first != endpoint) {
                windows.emplace_back(endpoint, std::chrono::steady_clock::now());
            }
            return windows.size() >= 5;  // the initial text, two rounds of two rates
        },
        15s));
    const auto status = link.status();
    EXPECT_EQ(status.last_error, "Cổng chưa gửi dữ liệu, đang chờ…");
    EXPECT_EQ(status.state, LinkState::Connecting);
    EXPECT_TRUE(status.probing);
    // windows[0] is the endpoint the link was created with (4800 too), so
    // the first round starts at windows[1] = 9600; round two's 4800 window
    // is the long one.
    ASSERT_EQ(windows[1].first, endpoint_at(pty, 9600));
    ASSERT_EQ(windows[2].first, endpoint_at(pty, 4800));
    const auto short_window = windows[2].second - windows[1].second;
    const auto long_window = windows[3].second - windows[2].second;
    EXPECT_LT(short_window, 1000ms);
    EXPECT_GE(long_window, 1400ms);
}

TEST(SerialLink, NoiseAtEveryRateEndsAnAutomaticLink) {
    PseudoTerminal pty;
    Instrument instrument(pty, [&](std::uint32_t) { pty.write_to_link(junk); });
    RunningLink link(serial_timings());
    link.start(probing(pty), std::nullopt, LinkOrigin::Auto);

    ASSERT_TRUE(wait_until([&] { return link.thread_finished(); }));
    const auto status = link.status();
    EXPECT_EQ(status.state, LinkState::Error);
    EXPECT_TRUE(status.not_nmea);
    EXPECT_FALSE(status.probing);
    EXPECT_EQ(status.last_error, "Không thấy dữ liệu NMEA ở các tốc độ 38400, 4800, 9600, 115200");
}

// Noise at one rate and silence at the other is no verdict on the device:
// the silent rate may carry NMEA once the instrument has warmed up. Only
// noise at every rate ends the probe.
TEST(SerialLink, NoiseAtOneRateAndSilenceAtAnotherKeepsProbing) {
    PseudoTerminal pty;
    std::atomic<bool> warmed_up{false};
    int tick = 0;
    Instrument instrument(pty, [&](std::uint32_t rate) {
        if (rate != instrument_rate) {
            // A few bytes at a time: one write that slips past the flush of
            // a reopen at the silent rate is no garbage there.
            pty.write_to_link(std::string(4, '\xff'));
        } else if (warmed_up && ++tick % 10 == 0) {
            pty.write_to_link(position_report('R') + "\r\n" + position_report('S') + "\r\n");
        }
    });
    RunningLink link(serial_timings());
    link.start(probing(pty, {9600, instrument_rate}), std::nullopt, LinkOrigin::Auto);

    // Three rounds: each listens at 9600, then at 4800.
    int windows_at_9600 = 0;
    std::string last_endpoint;
    ASSERT_TRUE(wait_until([&] {
        const std::string endpoint = link.status().endpoint;
        if (endpoint != last_endpoint && endpoint == endpoint_at(pty, 9600)) ++windows_at_9600;
        last_endpoint = endpoint;
        return windows_at_9600 > 3 || link.thread_finished();
    })) << "waited for three rounds of the probe";
    const auto status = link.status();
    ASSERT_FALSE(link.thread_finished()) << status.last_error.value_or("");
    EXPECT_FALSE(status.not_nmea);
    EXPECT_TRUE(status.probing);
    EXPECT_EQ(status.state, LinkState::Connecting);
    EXPECT_NE(status.last_error.value_or(""), "Không thấy dữ liệu NMEA ở các tốc độ 9600, 4800");

    warmed_up = true;
    ASSERT_TRUE(link.wait_for_state(LinkState::Connected)) << "waited for the rate that came alive";
    EXPECT_EQ(link.status().endpoint, endpoint_at(pty, instrument_rate));
}

TEST(SerialLink, NoiseAtEveryRateMakesAManualLinkWaitTheGiveUpDelay) {
    PseudoTerminal pty;
    Instrument instrument(pty, [&](std::uint32_t) { pty.write_to_link(junk); });
    LinkTimings timings = serial_timings();
    timings.retry_delays.clear();  // retries after 1 s, gives up for 30 s
    RunningLink link(timings);
    link.start(probing(pty, {4800, 9600}));

    ASSERT_TRUE(link.wait_for_state(LinkState::Retrying));
    const auto status = link.status();
    EXPECT_EQ(status.last_error, "Không thấy dữ liệu NMEA ở các tốc độ 4800, 9600");
    EXPECT_FALSE(status.not_nmea);
    EXPECT_FALSE(status.probing);
    ASSERT_TRUE(status.retry_at);
    EXPECT_GT(*status.retry_at - MonotonicClock::now(), 25s);

    const auto asked = std::chrono::steady_clock::now();
    link.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(link.status().state, LinkState::Stopped);
}

TEST(SerialLink, ConnectedLinkSearchesTheRateAgainWhenNoiseReplacesNmeaUnlessTheRateIsFixed) {
    for (const std::uint32_t fixed_rate : {0u, instrument_rate}) {
        SCOPED_TRACE(fixed_rate);
        PseudoTerminal pty;
        std::atomic<bool> noise{false};
        int tick = 0;
        Instrument instrument(pty, [&](std::uint32_t rate) {
            if (noise) {
                pty.write_to_link(std::string(256, '\xff'));
            } else if (rate == instrument_rate && ++tick % 5 == 0) {
                pty.write_to_link(position_report('R') + "\r\n");
            }
        });
        RunningLink link(serial_timings());
        link.start(LinkSpec::serial(pty.slave_path(), {instrument_rate, 9600}, fixed_rate));
        ASSERT_TRUE(link.wait_for_state(LinkState::Connected));
        ASSERT_TRUE(wait_until([&] { return link.status().sentences >= 2; }));
        noise = true;

        const bool probing_again = wait_until([&] { return link.status().probing; }, 3s);
        if (fixed_rate == 0) {
            EXPECT_TRUE(probing_again);
            EXPECT_EQ(link.status().last_error, "Dữ liệu không còn là NMEA, đang dò lại tốc độ baud");
        } else {
            EXPECT_FALSE(probing_again);
            const auto status = link.status();
            EXPECT_EQ(status.state, LinkState::Connected);
            EXPECT_FALSE(status.last_error);
        }
    }
}

TEST(SerialLink, SilentConnectedLinkReopensThePort) {
    PseudoTerminal pty;
    int ticks_at_rate = 0;
    Instrument instrument(pty, [&](std::uint32_t rate) {
        if (rate == instrument_rate && ++ticks_at_rate == 5) pty.write_to_link(position_report('R') + "\r\n");
    });
    RunningLink link(serial_timings());
    link.start(LinkSpec::serial(pty.slave_path(), {}, instrument_rate));

    ASSERT_TRUE(wait_until([&] { return link.status().sentences == 1; }));
    ASSERT_TRUE(link.wait_for_state(LinkState::Retrying, 5s));
    EXPECT_EQ(link.status().last_error, "Không có dữ liệu trong 1 giây, đang mở lại cổng");
    ASSERT_TRUE(link.wait_for_state(LinkState::Connected));
    EXPECT_EQ(link.status().endpoint, endpoint_at(pty, instrument_rate));
}

TEST(SerialLink, PulledCableIsALostPortAndThenAMissingOne) {
    PseudoTerminal pty;
    int tick = 0;
    Instrument instrument(pty, [&](std::uint32_t rate) {
        if (rate == instrument_rate && ++tick % 5 == 0) pty.write_to_link(position_report('R') + "\r\n");
    });
    RunningLink link(serial_timings());
    link.start(probing(pty, {9600, instrument_rate}));
    ASSERT_TRUE(link.wait_for_state(LinkState::Connected));
    ASSERT_TRUE(wait_until([&] { return link.status().sentences >= 3; }));

    instrument.halt();
    pty.close_master();
    const std::string lost = "Mất kết nối cổng: Input/output error (os error 5)";
    EXPECT_TRUE(wait_until([&] { return link.status().last_error == lost; }, 2s)) << *link.status().last_error;
    const std::string missing = "Không thấy cổng " + pty.slave_path() + " (cáp đã rút?)";
    EXPECT_TRUE(wait_until([&] { return link.status().last_error == missing; }, 2s)) << *link.status().last_error;
    // The port is looked for again at the rate the probe found.
    EXPECT_EQ(link.status().endpoint, endpoint_at(pty, instrument_rate));
}

TEST(SerialLink, StopIsSeenWithinOneReadTimeOut) {
    for (const std::uint32_t fixed_rate : {0u, instrument_rate}) {
        SCOPED_TRACE(fixed_rate);
        PseudoTerminal pty;  // silent
        LinkTimings timings = serial_timings();
        timings.serial_timeout = 200ms;
        timings.silence_limit = 60s;
        timings.baud_probe_window = 60s;
        RunningLink link(timings);
        link.start(LinkSpec::serial(pty.slave_path(), {instrument_rate}, fixed_rate));
        ASSERT_TRUE(link.wait_for_state(fixed_rate == 0 ? LinkState::Connecting : LinkState::Connected));
        std::this_thread::sleep_for(300ms);

        const auto asked = std::chrono::steady_clock::now();
        link.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 450ms);
        const auto status = link.status();
        EXPECT_EQ(status.state, LinkState::Stopped);
        EXPECT_FALSE(status.probing);
    }
}

}  // namespace
}  // namespace sondrel::links
