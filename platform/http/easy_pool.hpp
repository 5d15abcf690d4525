// Idle libcurl easy handles of one client, kept for the next request.
//
// An easy handle keeps the connections it opened (and left alive) after
// its transfer ends, so a later request made on the same handle reuses
// them. libcurl does not allow one connection pool to be shared by
// transfers running on several threads at once, so connections are not
// put in the client's share; instead every request borrows a whole handle,
// connections and all, for as long as it runs. A handle is thus only ever
// used by one thread at a time, and a request that follows another one
// (from any thread) gets the handle, and with it the connection, the first
// one left behind.
//
// A handle comes back reset (curl_easy_reset: every option back to its
// default, its live connections kept), so a request starts from the same
// settings as on a new handle and sets again all it needs. A handle whose
// transfer was stopped or failed comes back as well: libcurl has closed a
// connection it cannot use again. At most `max_idle` handles wait; one
// given back beyond that is closed, so a burst of parallel requests leaves
// no more open sockets behind than a few.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "http/curl_handles.hpp"

namespace sondrel::http {

class EasyPool {
public:
    // A borrowed handle, given back to its pool when the lease ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        // Null when libcurl could not make a handle.
        CURL* get() const { return handle_.get(); }

    private:
        friend class EasyPool;
        Lease(EasyPool& pool, EasyHandle handle) : pool_(&pool), handle_(std::move(handle)) {}

        EasyPool* pool_;
        EasyHandle handle_;
    };

    explicit EasyPool(std::size_t max_idle) : max_idle_(max_idle) {}
    EasyPool(const EasyPool&) = delete;
    EasyPool& operator=(const EasyPool&) = delete;

    // The handle given back last (its connections are the likeliest to be
    // still open), or a new one when none waits.
    Lease lend();

    std::size_t idle_count() const;

private:
    void give_back(EasyHandle handle);

    const std::size_t max_idle_;
    mutable std::mutex mutex_;
    std::vector<EasyHandle> idle_;
};

}  // namespace sondrel::http
