// Signs test releases with Debian's minisign, an implementation independent
// of ours: a key pair made with `minisign -G -W` in a temporary folder, and
// signatures in the default (pre-hashed) and the legacy form.
#pragma once

#include <sodium.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::testing {

inline std::string base64_of(std::string_view bytes) {
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

class MinisignKey {
public:
    MinisignKey() {
        run("minisign -G -W -p '" + folder_.file("key.pub") + "' -s '" + folder_.file("key.sec") + "'");
    }

    // Base64 of the public-key file, as the configuration holds it.
    std::string public_key() const { return base64_of(read_file_text(folder_.file("key.pub"))); }

    // Base64 of the signature file, as the update service sends it.
    std::string sign(std::string_view data, bool legacy = false,
                     const std::string& trusted_comment = "timestamp:1 file:release.tar.gz") const {
        const std::string input = folder_.file("release.tar.gz");
        write_file_text(input, data);
        run("minisign -S -q " + std::string(legacy ? "-l " : "") + "-s '" + folder_.file("key.sec") + "' -t '" +
            trusted_comment + "' -m '" + input + "' -x '" + input + ".minisig'");
        return base64_of(read_file_text(input + ".minisig"));
    }

private:
    static void run(const std::string& command) {
        if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) {
            throw std::runtime_error("failed: " + command);
        }
    }

    TempDir folder_;
};

}  // namespace sondrel::testing
