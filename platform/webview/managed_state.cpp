#include "webview/managed_state.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace sondrel::webview {

bool ManagedState::insert(std::type_index type, std::shared_ptr<void> value) {
    std::unique_lock lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.first == type) return false;
    }
    entries_.emplace_back(type, std::move(value));
    return true;
}

std::shared_ptr<void> ManagedState::find(std::type_index type) const {
    std::shared_lock lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.first == type) return entry.second;
    }
    return nullptr;
}

void ManagedState::release_all() {
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> released;
    {
        std::unique_lock lock(mutex_);
        released.swap(entries_);
    }
    // Destructors run outside the lock: a state's destructor may signal
    // threads that look other state up.
    while (!released.empty()) released.pop_back();
}

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) return type.name();
    std::string name(demangled);
    std::free(demangled);  // NOLINT: the demangler hands out malloc'd memory
    return name;
}

}  // namespace sondrel::webview
