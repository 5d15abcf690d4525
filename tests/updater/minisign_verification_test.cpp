/*
 * Tests read_minisign_public_key and verify_minisign against signatures made by MinisignKey, which
 * runs the external minisign tool. The suite makes two key pairs once, because each key generation
 * starts a process. signer_ is the key the tests trust, and other_ is a second pair that the
 * trusted key must not accept. The cases cover both signature forms, altered data, the wrong key,
 * an edited trusted comment and malformed keys or signatures.
 */
#include "updater/minisign_verification.hpp"

#include <gtest/gtest.h>

#include "release_signing.hpp"

namespace sondrel::updater {
namespace {

using testing::base64_of;
using testing::MinisignKey;

class MinisignVerification : public ::testing::Test {
protected:
    // Static raw pointers let every test in the suite share the two keys. TearDownTestSuite frees
    // them.
    static void SetUpTestSuite() {
        signer_ = new MinisignKey();
        other_ = new MinisignKey();
    }
    static void TearDownTestSuite() {
        delete signer_;
        delete other_;
    }
    // It throws instead of asserting so that it can return a value. A key that fails to parse ends
    // the test with the parser's message.
    static MinisignPublicKey key_of(const MinisignKey& signer) {
        auto key = read_minisign_public_key(signer.public_key());
        if (!key) throw std::runtime_error(key.error());
        return *key;
    }

    static MinisignKey* signer_;
    static MinisignKey* other_;
    // The explicit length 33 keeps the embedded zero byte: 21 characters, then the zero, then 11
    // more. Without the length, the string would stop at the zero.
    const std::string release_ = std::string("release archive bytes\0with a zero", 33);
};
MinisignKey* MinisignVerification::signer_ = nullptr;
MinisignKey* MinisignVerification::other_ = nullptr;

TEST_F(MinisignVerification, AcceptsBothSignatureForms) {
    const MinisignPublicKey key = key_of(*signer_);
    // false signs in minisign's default pre-hashed form and true in the legacy form. The same
    // public key must accept both.
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy Ed" : "pre-hashed ED");
        const std::string signature = signer_->sign(release_, legacy);
        const auto verified = verify_minisign(release_, signature, key);
        EXPECT_TRUE(verified) << verified.error();
    }
}

TEST_F(MinisignVerification, RefusesTamperedDataAndOtherKeys) {
    const MinisignPublicKey key = key_of(*signer_);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy Ed" : "pre-hashed ED");
        std::string tampered = release_;
        // This flips the lowest bit of byte 3, turning 'e' (0x65) into 'd' (0x64). The signature
        // still covers the original bytes.
        tampered[3] ^= 0x01;
        EXPECT_EQ(verify_minisign(tampered, signer_->sign(release_, legacy), key).error(), kSignatureMismatch);
        // A foreign signature must give kOtherKey, not kSignatureMismatch, so wrong-key signatures
        // are reported apart from damaged data.
        EXPECT_EQ(verify_minisign(release_, other_->sign(release_, legacy), key).error(), kOtherKey);
    }
}

TEST_F(MinisignVerification, RefusesAChangedTrustedComment) {
    const MinisignPublicKey key = key_of(*signer_);
    const std::string signature = signer_->sign(release_, false, "timestamp:1 file:release.tar.gz");
    // Decode, change the trusted comment, encode again.
    std::string text(signature.size(), '\0');
    std::size_t length = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), signature.data(),
                                signature.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    text.resize(length);
    const std::size_t at = text.find("timestamp:1");
    ASSERT_NE(at, std::string::npos);
    // "timestamp:2" has the same 11 characters as "timestamp:1", so only the comment's content
    // changes. A mismatch is expected, which shows the trusted comment is covered by the check.
    text.replace(at, 11, "timestamp:2");
    EXPECT_EQ(verify_minisign(release_, base64_of(text), key).error(), kSignatureMismatch);
}

TEST_F(MinisignVerification, RefusesMalformedInput) {
    const MinisignPublicKey key = key_of(*signer_);
    // The space and "!" lie outside the base64 alphabet.
    EXPECT_FALSE(read_minisign_public_key("not base64!"));
    EXPECT_FALSE(read_minisign_public_key(base64_of("untrusted comment: x\nshort\n")));
    EXPECT_FALSE(verify_minisign(release_, "", key));
    EXPECT_FALSE(verify_minisign(release_, base64_of("untrusted comment: x\n"), key));
    // Four lines that decode cleanly but do not form a signature file.
    EXPECT_FALSE(verify_minisign(release_, base64_of("a\nb\nc\nd\n"), key));
}

}  // namespace
}  // namespace sondrel::updater
