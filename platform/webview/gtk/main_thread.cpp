#include "webview/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace sondrel::webview {

namespace {

std::atomic<std::thread::id> main_thread_id{};

gboolean run_posted(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    (*task)();
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void post_to_main_thread(std::function<void()> task) {
    // An idle source of default priority: sources of equal priority run in
    // the order they were added, which keeps posted tasks in order.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(task)),
                    delete_posted);
}

}  // namespace sondrel::webview
