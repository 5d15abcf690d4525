// The assistant turns that are running, each with the flag that stops it.
//
// `assistant_chat` registers a flag under the page's request id before it
// starts work on a question and removes it when the turn has ended;
// `assistant_cancel`, on the page's own thread, sets the flag it finds. The
// turn reads its flag without a lock: the flag orders nothing else, so
// relaxed loads and stores are enough.
//
// Two questions may carry the same request id. The later one replaces the
// earlier one's entry (cancelling then reaches only the later one), and an
// ending call removes the entry only while it still holds its own flag, so
// the first to end never takes the other's flag away.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assistant/turn/assistant_lock.hpp"
#include "core/poisoning_mutex.hpp"
#include "core/result.hpp"

namespace sondrel {

// Shared between the running requests and the turn. Once set it stays set.
class CancelFlag {
public:
    CancelFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const noexcept { flag_->store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return flag_->load(std::memory_order_relaxed); }

    // The same flag (not: flags in the same state).
    friend bool operator==(const CancelFlag&, const CancelFlag&) = default;

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

inline CancelFlag new_cancel_flag() { return CancelFlag(); }

class RunningRequests {
public:
    // By request id, compared byte for byte.
    using Map = std::map<std::string, CancelFlag, std::less<>>;
    using Guard = PoisoningMutex<Map>::Guard;

    RunningRequests() : map_(Map{}, kAssistantLockPoisoned) {}

    // The map, or "assistant lock poisoned".
    Result<Guard> lock() { return map_.lock(); }

private:
    PoisoningMutex<Map> map_;
};

// Inserts or replaces; gives back the flag replaced (released, not set).
std::optional<CancelFlag> register_request(RunningRequests::Map& map, std::string_view request_id, CancelFlag flag);

// Removes the entry of `request_id` when it holds `flag`.
void remove_request(RunningRequests::Map& map, std::string_view request_id, const CancelFlag& flag);

// One call's entry for as long as the call works on its question: made
// before the session is checked (so a cancel sent during a sign-in refresh
// is not lost), removed by finish() or, on any other way out, when it goes.
class RequestRegistration {
public:
    // The registration, or "assistant lock poisoned" (nothing registered).
    static Result<RequestRegistration> start(RunningRequests& requests, std::string request_id, CancelFlag flag);

    RequestRegistration(RequestRegistration&& other) noexcept;
    RequestRegistration& operator=(RequestRegistration&&) = delete;
    RequestRegistration(const RequestRegistration&) = delete;
    RequestRegistration& operator=(const RequestRegistration&) = delete;
    ~RequestRegistration() { finish(); }

    // Removes the entry (when it still holds this call's flag); a poisoned
    // lock skips the removal. Only the first call does anything.
    void finish() noexcept;

private:
    RequestRegistration(RunningRequests& requests, std::string request_id, CancelFlag flag)
        : requests_(&requests), request_id_(std::move(request_id)), flag_(std::move(flag)) {}

    RunningRequests* requests_;  // null once finished or moved from
    std::string request_id_;
    CancelFlag flag_;
};

// The command `assistant_cancel`: sets the flag of the running request of
// that id, if there is one (an unknown id is no error). Fails only with
// "assistant lock poisoned".
Status assistant_cancel(RunningRequests& requests, std::string_view request_id);

// Sets the flag of every running request (signing out stops every answer).
// Fails only with "assistant lock poisoned".
Status cancel_all_requests(RunningRequests& requests);

}  // namespace sondrel
