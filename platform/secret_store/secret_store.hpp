// One secret kept for the program by the desktop's Secret Service (the
// user's keyring), such as the refresh token of the user's sign-in.
//
// A store holds one password, found by two attributes: "service" and
// "account". It lives in the keyring's default collection, so it is
// encrypted at rest with the user's login and unlocked with the session.
//
// Without a Secret Service (no session bus, no keyring daemon) there is no
// safe place on disk for the secret, so none is used: the store keeps the
// secret in memory until the process ends, and says so once through
// `on_unavailable` (the caller words the message). The secret is never
// written to a file, a log line or an error text.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::secrets {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored secret, nothing when there is none, or the error.
    virtual Result<std::optional<std::string>> read() = 0;
    // Stores the secret, replacing an earlier one.
    virtual Status write(std::string_view secret) = 0;
    // Removes the secret; removing a missing one is no error.
    virtual Status remove() = 0;
};

struct SecretStoreOptions {
    std::string service;
    std::string account;
    std::string label;  // what the keyring shows the user
    // Called at most once, with the reason, when the Secret Service cannot
    // be reached and the store falls back to memory.
    std::function<void(const std::string& reason)> on_unavailable;
};

// The store in the Secret Service, falling back to memory as above. The
// service is looked for on first use, not here.
std::shared_ptr<SecretStore> open_secret_store(SecretStoreOptions options);

// A store that only ever keeps the secret in memory.
std::shared_ptr<SecretStore> memory_secret_store();

}  // namespace sondrel::secrets
