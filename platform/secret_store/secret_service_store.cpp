// The store over libsecret. libsecret's synchronous calls run their own
// main loop context, so they may be made from any worker thread.
#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <utility>

#include "secret_store/memory_secret_store.hpp"
#include "secret_store/secret_store.hpp"

namespace sondrel::secrets {

namespace {

// These deleters free a GError or a libsecret password on every return path.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct PasswordDeleter {
    void operator()(gchar* password) const { secret_password_free(password); }
};
using OwnedError = std::unique_ptr<GError, ErrorDeleter>;
using OwnedPassword = std::unique_ptr<gchar, PasswordDeleter>;

const SecretSchema* schema() {
    // The generic schema name, not matched on lookup: the entry is found by
    // its two attributes alone, as secret-tool finds it.
    static const SecretSchema value = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// A missing error also gets a fixed text, for example a store call that returned FALSE without
// setting one.
std::string error_text(const OwnedError& error) {
    return error && error->message != nullptr ? error->message : "unknown Secret Service error";
}

// Entries are keyed by the service and account from the options. Once fallback() has found no
// Secret Service, every call is handed to the memory store instead.
class SecretServiceStore final : public SecretStore {
public:
    explicit SecretServiceStore(SecretStoreOptions options) : options_(std::move(options)) {}

    Result<std::optional<std::string>> read() override {
        if (SecretStore* memory = fallback()) return memory->read();
        GError* raw = nullptr;
        // When no entry matches, lookup returns null and sets no error, which becomes an empty
        // optional. The password is copied before OwnedPassword frees it.
        OwnedPassword password(secret_password_lookup_sync(schema(), nullptr, &raw, "service",
                                                           options_.service.c_str(), "account",
                                                           options_.account.c_str(), nullptr));
        OwnedError error(raw);
        if (error) return Error{error_text(error)};
        if (!password) return std::optional<std::string>();
        return std::optional<std::string>(password.get());
    }

    Status write(std::string_view secret) override {
        if (SecretStore* memory = fallback()) return memory->write(secret);
        const std::string text(secret);
        GError* raw = nullptr;
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, options_.label.c_str(), text.c_str(), nullptr, &raw, "service",
            options_.service.c_str(), "account", options_.account.c_str(), nullptr);
        OwnedError error(raw);
        // A store fails on a FALSE return or on a set error, and either one gives the error text.
        if (!stored || error) return Error{error_text(error)};
        return {};
    }

    Status remove() override {
        if (SecretStore* memory = fallback()) return memory->remove();
        GError* raw = nullptr;
        // The return value is not read, so clearing a missing entry succeeds here. Only a set
        // GError fails.
        secret_password_clear_sync(schema(), nullptr, &raw, "service", options_.service.c_str(), "account",
                                   options_.account.c_str(), nullptr);
        OwnedError error(raw);
        if (error) return Error{error_text(error)};
        return {};
    }

private:
    // Looks for the Secret Service once; without one, the memory store
    // takes over for the rest of the process.
    SecretStore* fallback() {
        // call_once makes racing first calls wait for a single check. Later calls only read
        // memory_, which stays null when the service was reached.
        std::call_once(checked_, [this] {
            GError* raw = nullptr;
            // The service is only probed and its reference dropped at once. Reads and writes later
            // go through the synchronous password functions.
            SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
            OwnedError error(raw);
            if (service != nullptr) {
                g_object_unref(service);
                return;
            }
            memory_ = memory_secret_store();
            // on_unavailable is told libsecret's reason at most once per store, after the memory
            // store is in place.
            if (options_.on_unavailable) options_.on_unavailable(error_text(error));
        });
        return memory_.get();
    }

    SecretStoreOptions options_;
    std::once_flag checked_;
    std::shared_ptr<SecretStore> memory_;
};

}  // namespace

std::shared_ptr<SecretStore> open_secret_store(SecretStoreOptions options) {
    return std::make_shared<SecretServiceStore>(std::move(options));
}

}  // namespace sondrel::secrets
