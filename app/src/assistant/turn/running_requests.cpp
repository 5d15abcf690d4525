/*
 * Keeps the map from request id to cancel flag that assistant_chat, assistant_cancel and sign-out
 * share under a single poisoning mutex. A RequestRegistration adds its entry in start() and
 * removes it in finish() or its destructor. Removal matches the flag by identity, so a later
 * registration under the same id is never removed by an earlier one.
 */
#include "assistant/turn/running_requests.hpp"

#include <utility>

namespace sondrel {

std::optional<CancelFlag> register_request(RunningRequests::Map& map, std::string_view request_id, CancelFlag flag) {
    // try_emplace inserts only when the id is absent, in which case there is nothing replaced to
    // return.
    auto [entry, inserted] = map.try_emplace(std::string(request_id), flag);
    if (inserted) return std::nullopt;
    // The entry for an existing id takes the new flag. The old flag is handed back, not set, and
    // the earlier turn keeps running.
    CancelFlag replaced = std::exchange(entry->second, std::move(flag));
    return replaced;
}

void remove_request(RunningRequests::Map& map, std::string_view request_id, const CancelFlag& flag) {
    const auto entry = map.find(request_id);
    // The == operator compares shared pointers, so only the registration that put this exact flag
    // in place removes it.
    if (entry != map.end() && entry->second == flag) map.erase(entry);
}

Result<RequestRegistration> RequestRegistration::start(RunningRequests& requests, std::string request_id,
                                                       CancelFlag flag) {
    std::optional<CancelFlag> replaced;
    {
        auto map = requests.lock();
        if (!map) return std::move(map).take_error();
        // The replaced flag is kept in a variable that outlives this block.
        replaced = register_request(**map, request_id, flag);
    }
    // The replaced flag is released here, after the lock.
    return RequestRegistration(requests, std::move(request_id), std::move(flag));
}

RequestRegistration::RequestRegistration(RequestRegistration&& other) noexcept
    : requests_(std::exchange(other.requests_, nullptr)),
      request_id_(std::move(other.request_id_)),
      flag_(other.flag_) {}

void RequestRegistration::finish() noexcept {
    RunningRequests* requests = std::exchange(requests_, nullptr);
    if (requests == nullptr) return;
    // When the lock is poisoned, the entry is left in place.
    auto map = requests->lock();
    if (map) remove_request(**map, request_id_, flag_);
}

Status assistant_cancel(RunningRequests& requests, std::string_view request_id) {
    auto map = requests.lock();
    if (!map) return std::move(map).take_error();
    const auto entry = (*map)->find(request_id);
    // An unknown id is ignored.
    if (entry != (*map)->end()) entry->second.cancel();
    return {};
}

Status cancel_all_requests(RunningRequests& requests) {
    auto map = requests.lock();
    if (!map) return std::move(map).take_error();
    // Every registered flag is set, including ones whose turns are still setting up.
    for (const auto& [request_id, flag] : **map) flag.cancel();
    return {};
}

}  // namespace sondrel
