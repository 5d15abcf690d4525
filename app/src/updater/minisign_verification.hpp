// Checks a downloaded release against the build's public key, in the
// minisign format: the update service sends, as Base64, a minisign
// signature file (an untrusted comment, the signature line, a trusted
// comment and the global signature over signature and trusted comment).
//
// Both signature forms are accepted: "Ed", an Ed25519 signature over the
// archive itself, and "ED", over its BLAKE2b-512 digest (what minisign
// writes by default). The key id must match the key's, and the trusted
// comment must carry a valid global signature, so that it cannot be swapped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/result.hpp"

namespace sondrel::updater {

inline constexpr std::string_view kSignatureMismatch = "The signature verification failed";
inline constexpr std::string_view kOtherKey =
    "The signature was created with a different key than the one provided";

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// Reads the configured key: Base64 of a minisign public-key file (an
// untrusted comment line, then the key line).
Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_key_file);

// Ok when `data` carries a valid signature by `key`.
Status verify_minisign(std::string_view data, std::string_view base64_signature_file,
                       const MinisignPublicKey& key);

}  // namespace sondrel::updater
