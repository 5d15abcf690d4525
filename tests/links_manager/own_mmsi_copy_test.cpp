// The links' copy of the own-MMSI setting: what a refresh does with a
// setting it cannot read, and that it writes the copy while it still holds
// the store lock.
#include "links_manager/manager_test_support.hpp"

#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "links/own_mmsi_cache.hpp"
#include "store/ais_queries.hpp"

namespace sondrel::links::testing {
namespace {

void execute(const AisStore& store, const std::string& sql) {
    auto guard = lock_ais_store(store);
    ASSERT_TRUE(guard);
    auto done = guard->db().execute_batch(sql);
    ASSERT_TRUE(done) << done.error();
}

TEST(OwnMmsiCopy, FollowsTheSettingAndKeepsItsValueWhenTheSettingCannotBeRead) {
    ManagerFixture f;
    ASSERT_TRUE(store_own_mmsi(f.store, 257123450).ok());
    refresh_own_mmsi(*f.manager);
    ASSERT_EQ(f.options->own_mmsi.load(), 257123450u);

    for (const char* value : {"'my boat'", "'-5'", "'4294967296'", "x'3131'"}) {
        execute(f.store, std::string("UPDATE app_settings SET value = ") + value);
        refresh_own_mmsi(*f.manager);
        EXPECT_EQ(f.options->own_mmsi.load(), 257123450u) << value;
    }
    // A database error as well.
    execute(f.store, "ALTER TABLE app_settings RENAME TO settings_elsewhere");
    refresh_own_mmsi(*f.manager);
    EXPECT_EQ(f.options->own_mmsi.load(), 257123450u);

    execute(f.store, "ALTER TABLE settings_elsewhere RENAME TO app_settings; DELETE FROM app_settings");
    refresh_own_mmsi(*f.manager);
    EXPECT_EQ(f.options->own_mmsi.load(), no_mmsi);
}

// What the statement hook (on_statement) and the test's threads share. The
// hook runs on the refresher's thread, under the store lock, when the
// statement that reads the own-MMSI setting starts.
struct SettingReadHook {
    std::thread::id refresher;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    pid_t watcher_tid = 0;
};

// The kernel's state letter of a thread of this process ('S': asleep, as
// when it waits for a mutex).
char thread_state(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto end_of_name = text.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= text.size() ? '?' : text[end_of_name + 2];
}

int on_statement(unsigned, void* context, void*, void* sql_text) {
    auto& hook = *static_cast<SettingReadHook*>(context);
    std::unique_lock lock(hook.mutex);
    if (std::this_thread::get_id() != hook.refresher) return 0;
    if (std::string_view(static_cast<const char*>(sql_text)).find("own_mmsi") == std::string_view::npos) return 0;
    hook.reached = true;
    hook.changed.notify_all();
    // Holding the store lock, wait until the watcher waits for it.
    hook.changed.wait_for(lock, 5s, [&] { return hook.watcher_tid != 0; });
    const pid_t watcher = hook.watcher_tid;
    lock.unlock();
    for (int i = 0; i < 500 && thread_state(watcher) != 'S'; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    return 0;
}

bool pin_to(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// The refresh reads the setting and writes the copy under one hold of the
// store lock. Were the copy written after the lock is let go, a refresh
// that read the setting just before a change could write the former value
// after the change's own hand-over, and the links would carry it until the
// next refresh. To see that order, the refresher runs at the idle priority
// on the same processor as a watcher that waits for the store lock: letting
// the lock go wakes the watcher, which runs at once, before the refresher
// takes another step, and reads the copy. Where the scheduler does not run
// the watcher first, a late write goes unseen, but a correct one is never
// taken for a late one.
TEST(OwnMmsiCopy, IsWrittenBeforeTheStoreLockIsLetGo) {
    ManagerFixture f;
    ASSERT_TRUE(store_own_mmsi(f.store, 257123450).ok());
    ASSERT_EQ(f.options->own_mmsi.load(), no_mmsi);

    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);

    SettingReadHook hook;
    {
        auto guard = lock_ais_store(f.store);
        ASSERT_TRUE(guard);
        sqlite3_trace_v2(guard->db().handle(), SQLITE_TRACE_STMT, on_statement, &hook);
    }

    std::atomic<bool> refresher_placed{false};
    std::thread refresher([&] {
        const sched_param idle{};
        refresher_placed = pin_to(cpu) && pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) == 0;
        {
            std::lock_guard lock(hook.mutex);
            hook.refresher = std::this_thread::get_id();
        }
        refresh_own_mmsi(*f.manager);
    });
    std::atomic<bool> watcher_placed{false};
    std::uint64_t seen = 0;
    std::thread watcher([&] {
        watcher_placed = pin_to(cpu);
        std::unique_lock lock(hook.mutex);
        hook.changed.wait_for(lock, 5s, [&] { return hook.reached; });
        hook.watcher_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        hook.changed.notify_all();
        lock.unlock();
        auto guard = lock_ais_store(f.store);
        seen = f.options->own_mmsi.load();
    });
    refresher.join();
    watcher.join();
    {
        auto guard = lock_ais_store(f.store);
        ASSERT_TRUE(guard);
        sqlite3_trace_v2(guard->db().handle(), 0, nullptr, nullptr);
    }
    if (!refresher_placed || !watcher_placed) GTEST_SKIP() << "the threads could not be pinned to one processor at the idle priority";
    ASSERT_TRUE(hook.reached) << "the refresh read no setting";
    EXPECT_EQ(seen, 257123450u) << "the copy was written after the store lock was let go";
}

}  // namespace
}  // namespace sondrel::links::testing
