/*
 * Keeps one optional secret in memory behind a mutex. read copies it out, write replaces it,
 * remove empties it, and each call returns success.
 */
#include "secret_store/memory_secret_store.hpp"

namespace sondrel::secrets {

Result<std::optional<std::string>> MemorySecretStore::read() {
    std::lock_guard lock(mutex_);
    return secret_;
}

Status MemorySecretStore::write(std::string_view secret) {
    std::lock_guard lock(mutex_);
    secret_ = std::string(secret);
    return {};
}

Status MemorySecretStore::remove() {
    std::lock_guard lock(mutex_);
    secret_.reset();
    return {};
}

std::shared_ptr<SecretStore> memory_secret_store() { return std::make_shared<MemorySecretStore>(); }

}  // namespace sondrel::secrets
