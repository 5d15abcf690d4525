/*
 * Builds a self-signed certificate with OpenSSL at run time: a fresh P-256 key, a common name
 * taken from the first requested name, and subject alternative names sorted into IP or DNS
 * entries. CA extensions let the same certificate be trusted as its own issuer. The constructor
 * signs last, once every field and extension is in place, since the signature covers them all.
 * pem() then writes the result out through a memory BIO, and any failed key, certificate,
 * extension or signing step throws runtime_error through check.
 */
#include "support/test_certificate.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <stdexcept>

namespace sondrel::testing {

namespace {

// A failed OpenSSL step becomes an exception with a "test certificate: " prefix, so a test fails
// at construction and never uses a half-built certificate.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, matching its self-signed form;
    // extensions built from this context read those two.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext adds its own copy at the end (position -1), so the extension made here is freed
    // right after.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Chooses the alternative-name prefix: text that parses as an IPv4 or IPv6 address gets IP:,
// anything else DNS:. The 16-byte buffer fits either form.
bool is_ip_address(const std::string& name) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

}  // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& names) {
    key_ = EVP_EC_gen("P-256");
    check(key_ != nullptr, "key");
    certificate_ = X509_new();
    check(certificate_ != nullptr, "certificate");
    // Version value 2 is X.509 v3, which the extensions below require.
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    // Valid from a minute ago, so a slightly slow clock does not see it as not yet valid, until a
    // day from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 24 * 3600);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* subject = X509_get_subject_name(certificate_);
    // With no names, the common name falls back to localhost and no alternative-name extension is
    // added.
    const std::string common_name = names.empty() ? "localhost" : names.front();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate_, subject);
    std::string alternative_names;
    for (const std::string& name : names) {
        if (!alternative_names.empty()) alternative_names += ',';
        alternative_names += (is_ip_address(name) ? "IP:" : "DNS:") + name;
    }
    // CA:TRUE together with keyCertSign lets a client load this same PEM as its trusted CA file.
    add_extension(certificate_, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate_, NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(certificate_, NID_subject_key_identifier, "hash");
    if (!alternative_names.empty()) add_extension(certificate_, NID_subject_alt_name, alternative_names);
    // X509_sign returns the signature size, so a result that is not positive is a failure.
    check(X509_sign(certificate_, key_, EVP_sha256()) > 0, "signature");
}

TestCertificate::~TestCertificate() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

std::string TestCertificate::pem() const {
    BIO* memory = BIO_new(BIO_s_mem());
    check(memory != nullptr, "memory");
    PEM_write_bio_X509(memory, certificate_);
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied before BIO_free
    // releases it.
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(memory);
    return text;
}

}  // namespace sondrel::testing
