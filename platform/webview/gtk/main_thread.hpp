// GTK may only be touched from the thread that runs the event loop. Window
// operations called from a command's worker thread are handed to that
// thread and waited for.
#pragma once

#include <functional>
#include <future>
#include <type_traits>

namespace sondrel::webview {

// Marks the calling thread as the one that runs GTK.
void mark_main_thread();
bool on_main_thread();

// Queues `task` to run on the main thread (in order with other tasks).
void post_to_main_thread(std::function<void()> task);

// Runs `task` on the main thread and returns its result; runs it at once
// when called there.
template <class F>
auto run_on_main_thread(F task) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (on_main_thread()) return task();
    auto promise = std::make_shared<std::promise<R>>();
    auto result = promise->get_future();
    post_to_main_thread([promise, task = std::move(task)]() mutable {
        if constexpr (std::is_void_v<R>) {
            task();
            promise->set_value();
        } else {
            promise->set_value(task());
        }
    });
    return result.get();
}

}  // namespace sondrel::webview
