// A value that threads share behind one mutex, refused to every later
// holder once a holder has left by an exception.
//
// A holder that unwinds may have left the value half-changed. Handing it out
// again would spread a state nobody can reason about, so the mutex is then
// "poisoned": every later lock() answers the owner's poison text instead of
// the value (the assistant's "assistant lock poisoned", for example), and the
// caller reports it as its error.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "core/result.hpp"

namespace sondrel {

template <class T>
class PoisoningMutex {
public:
    PoisoningMutex(T value, std::string poisoned_text)
        : value_(std::move(value)), poisoned_text_(std::move(poisoned_text)) {}
    PoisoningMutex(const PoisoningMutex&) = delete;
    PoisoningMutex& operator=(const PoisoningMutex&) = delete;

    // Exclusive use of the value while it lives; leaving its scope by an
    // exception poisons the mutex.
    class Guard {
    public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
                owner_->poisoned_ = true;
            }
        }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisoningMutex;
        Guard(PoisoningMutex* owner, std::unique_lock<std::mutex> lock)
            : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

        PoisoningMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    // Waits for the mutex; the guard, or the poison text (the mutex released).
    Result<Guard> lock() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (poisoned_) return Error{poisoned_text_};
        return Guard(this, std::move(lock));
    }

private:
    std::mutex mutex_;
    T value_;                  // guarded by mutex_
    std::string poisoned_text_;
    bool poisoned_ = false;    // guarded by mutex_
};

}  // namespace sondrel
