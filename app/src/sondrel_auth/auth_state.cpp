#include "sondrel_auth/auth_state.hpp"

#include <iostream>

namespace sondrel {

std::shared_ptr<secrets::SecretStore> open_keychain() {
    secrets::SecretStoreOptions options;
    options.service = kKeychainService;
    options.account = kKeychainAccount;
    options.label = "Halvoria Sondrel sign-in";
    options.on_unavailable = [](const std::string& reason) {
        std::cerr << "sondrel: could not save the sign-in to the keychain: " << reason
                  << " (the sign-in is kept only until the program ends)" << std::endl;
    };
    return secrets::open_secret_store(std::move(options));
}

}  // namespace sondrel
