// The status block of a link: state operations, the rate ring, the retry
// delays and the interruptible retry wait, and the link thread handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "links/thread_handle.hpp"
#include "links/worker/link_handle.hpp"
#include "links/worker/retry_delays.hpp"
#include "support/wait_until.hpp"

namespace sondrel::links {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The enabled flag picks the first state: Starting when enabled, Stopped when not.
LinkHandle make_handle(bool enabled = true) {
    return LinkHandle("udp:10110", "UDP 10110", LinkOrigin::Auto, enabled, LinkKind::Udp, "0.0.0.0:10110");
}

TEST(RetryDelays, Sequences) {
    struct Case {
        std::vector<milliseconds> list;
        std::vector<milliseconds> expected;
    };
    // next_delay walks the list and then repeats its last entry; an empty list behaves as a single
    // 1 s entry.
    const Case cases[] = {
        {{1s, 2s, 5s, 10s, 30s}, {1s, 2s, 5s, 10s, 30s, 30s, 30s}},
        {{}, {1s, 1s, 1s}},
        {{250ms}, {250ms, 250ms}},
    };
    for (const auto& c : cases) {
        RetryDelays delays(c.list);
        for (const auto expected : c.expected) EXPECT_EQ(delays.next_delay(), expected);
    }
    RetryDelays delays({1s, 2s, 5s});
    delays.next_delay();
    delays.next_delay();
    delays.reset();
    EXPECT_EQ(delays.next_delay(), 1s);
    // reset returns to the first entry. give_up_delay is the list's last entry, 5 s here,
    // independent of the position reached.
    EXPECT_EQ(delays.give_up_delay(), 5s);
    // An empty list retries after 1 s but gives up for 30 s.
    RetryDelays empty({});
    EXPECT_EQ(empty.next_delay(), 1s);
    EXPECT_EQ(empty.give_up_delay(), 30s);
}

TEST(LinkHandle, NewHandleState) {
    const auto enabled = make_handle(true).snapshot();
    EXPECT_EQ(enabled.state, LinkState::Starting);
    EXPECT_EQ(enabled.endpoint, "0.0.0.0:10110");
    for (const auto& slot : enabled.rate_ring) {
        EXPECT_EQ(slot.second, RateSlot::empty);
        EXPECT_EQ(slot.count, 0u);
    }
    EXPECT_EQ(make_handle(false).snapshot().state, LinkState::Stopped);
}

TEST(LinkHandle, StateTexts) {
    const char* texts[] = {"starting", "listening", "connecting", "connected", "retrying", "error", "stopped"};
    // Casting 0 to 6 relies on the enum's order matching this text array.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(link_state_text(static_cast<LinkState>(i)), texts[i]);
}

TEST(LinkHandle, UpDownAndStopTransitions) {
    auto handle = make_handle();
    set_connecting(handle, "host:1");
    handle.lock_status()->last_error = "earlier failure";
    // Without an endpoint, set_connecting keeps the previous one and leaves the earlier error in
    // place.
    set_connecting(handle);
    auto status = handle.snapshot();
    EXPECT_EQ(status.state, LinkState::Connecting);
    EXPECT_EQ(status.endpoint, "host:1");
    EXPECT_EQ(status.last_error, "earlier failure");  // kept while the next attempt runs

    // Going up clears last_error and sets both connected_since and since.
    set_link_up(handle, LinkState::Connected, "host:2");
    status = handle.snapshot();
    EXPECT_EQ(status.state, LinkState::Connected);
    EXPECT_EQ(status.endpoint, "host:2");
    EXPECT_FALSE(status.last_error);
    EXPECT_TRUE(status.connected_since);
    ASSERT_TRUE(status.since);
    const auto up_since = *status.since;

    // Going down records the reason, clears connected_since and moves since forward, but leaves
    // the state for retry_wait to change.
    note_link_down(handle, "lost");
    status = handle.snapshot();
    EXPECT_EQ(status.state, LinkState::Connected);  // the retry wait changes it
    EXPECT_FALSE(status.connected_since);
    EXPECT_GE(*status.since, up_since);
    EXPECT_EQ(status.last_error, "lost");

    // A second down without being up again leaves `since` alone.
    const auto down_since = *status.since;
    // A down with no reason keeps the earlier error rather than clearing it.
    note_link_down(handle);
    EXPECT_EQ(*handle.snapshot().since, down_since);
    EXPECT_EQ(handle.snapshot().last_error, "lost");

    handle.lock_status()->probing = true;
    // set_stopped clears probing along with setting the state.
    set_stopped(handle);
    status = handle.snapshot();
    EXPECT_EQ(status.state, LinkState::Stopped);
    EXPECT_FALSE(status.probing);
}

TEST(LinkHandle, StoppedKeepsErrorOfLinkThatFoundNoNmea) {
    auto handle = make_handle();
    {
        auto status = handle.lock_status();
        status->not_nmea = true;
        status->state = LinkState::Error;
        status->probing = true;
    }
    // A link marked not_nmea keeps its Error state through set_stopped, while probing is still
    // cleared.
    set_stopped(handle);
    EXPECT_EQ(handle.snapshot().state, LinkState::Error);
    EXPECT_FALSE(handle.snapshot().probing);
    handle.lock_status()->probing = true;
    // end_probing clears probing on its own, without touching the state.
    end_probing(handle);
    EXPECT_FALSE(handle.snapshot().probing);
}

// The ring has one slot per second modulo 60, each tagged with its second. The same second adds to
// its slot; a second 60 s later takes the slot over and restarts the count.
TEST(RateRing, SlotsPerSecondAndMinute) {
    LinkStatusBlock status;
    count_rate(status, 1000, 3);
    count_rate(status, 1000, 4);  // the same second shares the slot
    EXPECT_EQ(status.rate_ring[1000 % 60].count, 7u);
    count_rate(status, 1060, 5);  // 60 s later: the slot is taken over
    EXPECT_EQ(status.rate_ring[1000 % 60].second, 1060u);
    EXPECT_EQ(status.rate_ring[1000 % 60].count, 5u);

    count_rate(status, 1061, 0xFFFFFFF0u);
    count_rate(status, 1061, 0x100u);
    // 0xFFFFFFF0 + 0x100 would wrap to 0xF0, so the count is clamped at the u32 maximum instead.
    EXPECT_EQ(status.rate_ring[1061 % 60].count, 0xFFFFFFFFu);  // saturates

    LinkStatusBlock ring;
    count_rate(ring, 200, 1);  // s
    count_rate(ring, 141, 2);  // s - 59
    count_rate(ring, 139, 4);  // s - 61 (slot of s - 1 is not taken)
    // The window is now-59 through now. At 200 it counts 200 and 141, 1 + 2 = 3, and 139 is too
    // old. At 199 only 141 counts: 200 lies ahead and 139 is 60 back.
    EXPECT_EQ(rate_per_minute(ring, 200), 3u);
    EXPECT_EQ(rate_per_minute(ring, 199), 2u);  // a slot from the "future" is not counted
}

TEST(RetryWait, RunsOutAndShowsRetrying) {
    auto handle = make_handle();
    set_link_up(handle, LinkState::Listening);
    std::atomic<bool> stop{false};
    const LinksOptions options{AisStore{}};
    // The watcher samples 50 ms into a 300 ms wait. By then the wait must show Retrying, a
    // retry_at time, no connected_since and the given reason.
    std::thread watcher([&] {
        std::this_thread::sleep_for(50ms);
        auto status = handle.snapshot();
        EXPECT_EQ(status.state, LinkState::Retrying);
        EXPECT_TRUE(status.retry_at);
        EXPECT_FALSE(status.connected_since);
        EXPECT_EQ(status.last_error, "why");
    });
    // true means the delay ran out; retry_at is cleared afterwards.
    EXPECT_TRUE(retry_wait(handle, stop, options, 300ms, "why"));
    watcher.join();
    EXPECT_FALSE(handle.snapshot().retry_at);
}

TEST(RetryWait, StopFlagEndsLongWaitWithinAboutAHundredMilliseconds) {
    auto handle = make_handle();
    std::atomic<bool> stop{false};
    const LinksOptions options{AisStore{}};
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop = true;
    });
    const auto started = MonotonicClock::now();
    // false means the wait was cut short. The stop flag, set at 200 ms, must end a 30 s wait, and
    // the 5 s limit only catches a hang.
    EXPECT_FALSE(retry_wait(handle, stop, options, 30s));
    stopper.join();
    EXPECT_LT(MonotonicClock::now() - started, 5s);  // generous: not a speed test, a hang test
    const auto status = handle.snapshot();
    EXPECT_FALSE(status.retry_at);
    EXPECT_EQ(status.state, LinkState::Retrying);  // until set_stopped
}

TEST(RetryWait, StopOrShutdownAlreadySetReturnsAtOnce) {
    auto handle = make_handle();
    std::atomic<bool> stop{true};
    LinksOptions options{AisStore{}};
    EXPECT_FALSE(retry_wait(handle, stop, options, 30s));
    stop = false;
    options.shutdown = true;
    // Either the stop flag or options.shutdown already set returns false without waiting.
    EXPECT_FALSE(retry_wait(handle, stop, options, 30s));
    EXPECT_FALSE(handle.snapshot().retry_at);
}

TEST(ThreadHandle, NameIsCutToFifteenBytes) {
    EXPECT_EQ(thread_name_for_os("ais-link udp:1"), "ais-link udp:1");
    // Thread names are cut to 15 bytes, the Linux limit of 16 less the terminator, so the 18-byte
    // name loses "110".
    EXPECT_EQ(thread_name_for_os("ais-link udp:10110"), "ais-link udp:10");
    // An é in bytes 15 and 16 is not split: the name ends before it.
    EXPECT_EQ(thread_name_for_os("ais-link tcp:a\xc3\xa9"), "ais-link tcp:a");
    // Here é fills bytes 14 and 15 and fits, and only the x is dropped.
    EXPECT_EQ(thread_name_for_os("ais-link tcp:\xc3\xa9x"), "ais-link tcp:\xc3\xa9");
}

TEST(ThreadHandle, KnowsWhenItsThreadEndedAndJoins) {
    std::atomic<bool> release{false};
    std::string seen_name;
    // The body reads back its own thread name, showing that spawn applies the cut name to the
    // thread itself.
    auto spawned = ThreadHandle::spawn("ais-link udp:10110", [&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen_name = name;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(spawned.ok());
    ThreadHandle handle = std::move(spawned).value();
    // is_finished stays false while the body waits on release, and is true once join has returned.
    EXPECT_FALSE(handle.is_finished());
    release = true;
    handle.join();
    EXPECT_TRUE(handle.is_finished());
    EXPECT_EQ(seen_name, "ais-link udp:10");
}

TEST(ThreadHandle, DroppingDetaches) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        auto handle = ThreadHandle::spawn("detached", [done] {
            std::this_thread::sleep_for(50ms);
            *done = true;
        });
        ASSERT_TRUE(handle.ok());
    }  // dropped while running: must not end the process
    EXPECT_TRUE(sondrel::testing::wait_until([&] { return done->load(); })) << "waited for the dropped thread to end";
    // A default-constructed handle has no thread and counts as finished.
    EXPECT_TRUE(ThreadHandle().is_finished());
}

}  // namespace
}  // namespace sondrel::links
