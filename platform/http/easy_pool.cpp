// Lending and taking back easy handles; the lock covers only the list, never
// a libcurl call, since closing a handle may close its connections.
#include "http/easy_pool.hpp"

#include <utility>

namespace sondrel::http {

EasyPool::Lease::~Lease() {
    if (handle_) pool_->give_back(std::move(handle_));
}

EasyPool::Lease EasyPool::lend() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            EasyHandle handle = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(handle));
        }
    }
    return Lease(*this, EasyHandle(curl_easy_init()));
}

std::size_t EasyPool::idle_count() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

void EasyPool::give_back(EasyHandle handle) {
    // Drops the options of the request that ran (pointers into its frames
    // among them) before anyone else can see the handle.
    curl_easy_reset(handle.get());
    std::unique_lock lock(mutex_);
    if (idle_.size() < max_idle_) {
        idle_.push_back(std::move(handle));
        return;
    }
    lock.unlock();
    // One too many: it closes here, outside the lock.
}

}  // namespace sondrel::http
