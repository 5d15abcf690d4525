// Shared objects that commands receive by type. The application registers
// each kind of state once (the update state, the account state, later the
// stores and links); a command asks for "the AisState" and gets the one
// registered value, from any thread. Values are handed out as shared
// pointers so that a task still running when the state is released at exit
// keeps what it uses alive.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sondrel::webview {

class ManagedState {
public:
    // Registers `value` under its type. Returns false, and drops the value,
    // when a value of that type is already registered.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return insert(std::type_index(typeid(T)), std::move(value));
    }

    template <class T>
    bool contains() const {
        return find(std::type_index(typeid(T))) != nullptr;
    }

    // The registered value of type T, or null when none is registered yet.
    template <class T>
    std::shared_ptr<T> get() const {
        return std::static_pointer_cast<T>(find(std::type_index(typeid(T))));
    }

    // Drops every value, last registered first.
    void release_all();

private:
    bool insert(std::type_index type, std::shared_ptr<void> value);
    std::shared_ptr<void> find(std::type_index type) const;

    mutable std::shared_mutex mutex_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> entries_;
};

// The readable C++ name of a type ("sondrel::UpdateState"), for messages.
std::string readable_type_name(const std::type_info& type);

}  // namespace sondrel::webview
