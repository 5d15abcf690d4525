/*
 * Keeps the single outcome of a token renewal under a mutex and wakes every waiter once finish
 * sets it.
 */
#include "sondrel_auth/refresh_run.hpp"

#include <utility>

namespace sondrel {

void RefreshRun::finish(Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        // Later outcomes are dropped: once a token is set, a let_go still leaves waiters with the
        // token.
        if (outcome_) return;
        outcome_ = std::move(outcome);
    }
    ended_.notify_all();
}

std::optional<RefreshRun::Outcome> RefreshRun::wait(const http::StopCheck& stop_when) {
    std::unique_lock lock(mutex_);
    while (!outcome_) {
        if (http::asked_to_stop(stop_when)) return std::nullopt;
        if (stop_when) {
            // With a stop check the wait wakes every kStopPoll to ask it; without one it sleeps
            // until finish.
            ended_.wait_for(lock, kStopPoll);
        } else {
            ended_.wait(lock);
        }
    }
    return outcome_;
}

void RefreshRun::mark_signed_out() {
    std::lock_guard lock(mutex_);
    signed_out_ = true;
}

bool RefreshRun::signed_out() const {
    std::lock_guard lock(mutex_);
    return signed_out_;
}

}  // namespace sondrel
