// A TLS certificate made when a test starts, so that no key is kept in the
// repository: a self-signed P-256 certificate for the names a test needs
// (loopback by default), valid for a day, whose PEM file doubles as the CA
// file a client is told to trust.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace sondrel::testing {

class TestCertificate {
public:
    // names: DNS names or IP addresses for the subject alternative names.
    explicit TestCertificate(const std::vector<std::string>& names = {"localhost", "127.0.0.1", "::1"});
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }
    // The certificate in PEM form.
    std::string pem() const;

private:
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

}  // namespace sondrel::testing
