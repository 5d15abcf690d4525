// The secret kept in this process's memory only.
#pragma once

#include <mutex>

#include "secret_store/secret_store.hpp"

namespace sondrel::secrets {

class MemorySecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> read() override;
    Status write(std::string_view secret) override;
    Status remove() override;

private:
    std::mutex mutex_;
    std::optional<std::string> secret_;
};

}  // namespace sondrel::secrets
