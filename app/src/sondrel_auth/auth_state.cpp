#include "sondrel_auth/auth_state.hpp"

#include <iostream>

namespace sondrel {

std::shared_ptr<secrets::SecretStore> open_keychain() {
    secrets::SecretStoreOptions options;
    options.service = kKeychainService;
    options.account = kKeychainAccount;
    options.label = "Halvoria Sondrel sign-in";
    // Said once, when the keychain is first looked for (at start, when the
    // page asks who is signed in): nothing has failed to be saved yet.
    options.on_unavailable = [](const std::string& reason) {
        std::cerr << "sondrel: the keychain cannot be reached (" << reason
                  << "); a sign-in is kept only until the program ends" << std::endl;
    };
    return secrets::open_secret_store(std::move(options));
}

}  // namespace sondrel
