/*
 * Verifies minisign signatures with libsodium. A key or a signature arrives as Base64 of a whole
 * minisign text file, which is decoded and split into lines, and its own Base64 lines are decoded
 * again into fixed-size fields. verify_minisign first matches key ids, then checks the signature
 * over the data or its BLAKE2b digest, and last the global signature over signature and trusted
 * comment. Both public entry points initialise libsodium before use.
 */
#include "updater/minisign_verification.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static local makes sodium_init run once, on first use.
void ensure_sodium() {
    // sodium_init is safe to call from several threads and more than once.
    static const int ready = sodium_init();
    (void)ready;
}

std::string_view trim_ascii(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    text = trim_ascii(text);
    // Every 4 Base64 characters give at most 3 bytes; the 3 extra bytes cover input whose length
    // is not a multiple of 4.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are skipped, and parsing must end at the end of the text, so trailing junk
    // fails instead of being cut off.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A final newline adds no empty line, but an empty line between two others is kept, so line
    // positions stay fixed. Example: "a\r\nb\n" gives [a, b].
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct SignatureFile {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
};

Result<SignatureFile> read_signature_file(std::string_view base64_file) {
    const auto file = decode_base64(base64_file);
    if (!file) return Error{"the update signature is not valid Base64"};
    const auto lines = split_lines(as_text(*file));
    // Only the first four lines are read; any after them are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
        return Error{"the update signature is not a minisign signature file"};
    }
    const auto signature_line = decode_base64(lines[1]);
    // A signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and
    // crypto_sign_BYTES (64) for the signature.
    if (!signature_line || signature_line->size() != 2 + 8 + crypto_sign_BYTES) {
        return Error{"the update signature has an invalid signature line"};
    }
    SignatureFile signature;
    const std::string_view algorithm = as_text(*signature_line).substr(0, 2);
    if (algorithm == "ED") {
        signature.prehashed = true;
    } else if (algorithm != "Ed") {
        return Error{"the update signature uses an unknown algorithm"};
    }
    std::copy_n(signature_line->begin() + 2, 8, signature.key_id.begin());
    std::copy_n(signature_line->begin() + 10, crypto_sign_BYTES, signature.signature.begin());
    // The comment is stored without its prefix, and this is also the text the global signature is
    // checked against.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    const auto global = decode_base64(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES) {
        return Error{"the update signature has an invalid global signature"};
    }
    std::copy(global->begin(), global->end(), signature.global_signature.begin());
    return signature;
}

bool verify_detached(const std::uint8_t* signature, const std::uint8_t* message, std::size_t length,
                     const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature, message, length, key.key.data()) == 0;
}

}  // namespace

Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_key_file) {
    ensure_sodium();
    const auto file = decode_base64(base64_key_file);
    if (!file) return Error{"the update public key is not valid Base64"};
    const auto lines = split_lines(as_text(*file));
    std::optional<std::vector<std::uint8_t>> key_line;
    if (lines.size() >= 2 && lines[0].starts_with(kUntrustedPrefix)) key_line = decode_base64(lines[1]);
    // A key line decodes to 42 bytes: 2 for "Ed", 8 for the key id and 32 for the Ed25519 key.
    if (!key_line || key_line->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*key_line)[0] != 'E' ||
        (*key_line)[1] != 'd') {
        return Error{"the update public key is not a minisign public key"};
    }
    MinisignPublicKey key;
    std::copy_n(key_line->begin() + 2, 8, key.key_id.begin());
    std::copy_n(key_line->begin() + 10, crypto_sign_PUBLICKEYBYTES, key.key.begin());
    return key;
}

Status verify_minisign(std::string_view data, std::string_view base64_signature_file,
                       const MinisignPublicKey& key) {
    ensure_sodium();
    auto signature = read_signature_file(base64_signature_file);
    if (!signature) return std::move(signature).take_error();
    // Comparing ids first gives a distinct message for a release signed by another key, before any
    // signature is computed.
    if (signature->key_id != key.key_id) return Error{std::string(kOtherKey)};

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    bool valid = false;
    if (signature->prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        // Unkeyed BLAKE2b with the largest digest, 64 bytes, runs over the whole archive, and the
        // signature is checked against those 64 bytes.
        crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
        valid = verify_detached(signature->signature.data(), digest.data(), digest.size(), key);
    } else {
        valid = verify_detached(signature->signature.data(), bytes, data.size(), key);
    }
    if (!valid) return Error{std::string(kSignatureMismatch)};

    // The trusted comment is signed together with the signature itself.
    std::vector<std::uint8_t> global_message(signature->signature.begin(), signature->signature.end());
    global_message.insert(global_message.end(), signature->trusted_comment.begin(),
                          signature->trusted_comment.end());
    // Both failures give the same message, so the caller cannot tell a bad archive from a bad
    // trusted comment.
    if (!verify_detached(signature->global_signature.data(), global_message.data(), global_message.size(), key)) {
        return Error{std::string(kSignatureMismatch)};
    }
    return {};
}

}  // namespace sondrel::updater
