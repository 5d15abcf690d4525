// The road of results from many short-lived helper threads to the one pass
// that waits for them. The pass waits only so long, and its helpers are
// never waited for: a helper may answer after the pass has stopped
// listening, and what it sends (an open connection) must then be closed,
// not left in a queue nobody reads. So the receiving side closes the
// channel when it stops receiving; from then on every value sent is dropped
// at once, and the values still queued are dropped with the close.
//
// Senders are counted. A helper that ends without sending, or that could not
// be started at all (its sender is destroyed with the unstarted body), lets
// the pass stop waiting as soon as no sender is left, instead of waiting out
// its whole time for an answer that will never come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sondrel::links {

namespace channel_detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool closed = false;
};

}  // namespace channel_detail

template <class T>
class ChannelSender {
public:
    explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    ChannelSender(const ChannelSender& other) : ChannelSender(other.shared_) {}
    ChannelSender(ChannelSender&& other) noexcept : shared_(std::move(other.shared_)) {}
    ChannelSender& operator=(const ChannelSender&) = delete;
    ChannelSender& operator=(ChannelSender&&) = delete;
    ~ChannelSender() { release(); }

    // False when the receiver has closed: the value is then destroyed here.
    bool send(T value) {
        if (!shared_) return false;
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->closed) {
                shared_->queue.push_back(std::move(value));
                shared_->changed.notify_all();
                return true;
            }
        }
        return false;  // `value` is destroyed outside the lock
    }

    // Gives up this sender early (a helper that has said all it will say).
    void release() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            if (--shared_->senders == 0) shared_->changed.notify_all();
        }
        shared_.reset();
    }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class ChannelReceiver {
public:
    using Clock = std::chrono::steady_clock;

    explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&&) = delete;
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    ~ChannelReceiver() { close(); }

    // The next value, or none when the deadline has passed or when no sender
    // is left and nothing is queued.
    std::optional<T> receive_until(Clock::time_point deadline) {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait_until(lock, deadline, [&] {
            return !shared_->queue.empty() || shared_->senders == 0;
        });
        if (shared_->queue.empty()) return std::nullopt;
        std::optional<T> value(std::move(shared_->queue.front()));
        shared_->queue.pop_front();
        return value;
    }

    // Stops receiving: later sends fail, queued values are dropped.
    void close() {
        if (!shared_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closed = true;
            dropped.swap(shared_->queue);
        }
    }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace sondrel::links
