/*
 * Picks the data folder and opens its three SQLite stores in order: the AIS store first, purged of
 * old samples, then the spot store, then the chat store. The first failure stops the sequence and
 * is returned. Obsolete settings are removed last, and their errors are ignored.
 */
#include "lib/data_stores.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "product/product_identity.hpp"
#include "sqlite/statement_binding.hpp"
#include "store/ais_queries.hpp"
#include "text/os_error.hpp"

namespace sondrel {

namespace {

// Settings an earlier version kept in the spot database; nothing reads them.
constexpr const char* kObsoleteSettings[] = {"anthropic_api_key", "anthropic_model"};

void delete_obsolete_settings(const SpotStore& store) {
    for (const char* key : kObsoleteSettings) {
        // The store is locked again for each key, and a key whose lock cannot be had is skipped.
        auto db = store.lock();
        if (!db) continue;
        auto statement = db->db().prepare("DELETE FROM app_settings WHERE key = ?1");
        if (!statement || !bind_values(*statement, key)) continue;
        (void)statement->run();
    }
}

}  // namespace

std::string choose_data_dir(const webview::App& app) {
    // The framework's path wins; the environment variables are read only when it gives none.
    if (auto resolved = app.app_data_dir()) return *resolved;
    if (const char* dir = std::getenv("SONDREL_AIS_DIR")) return dir;
    if (const char* home = std::getenv("HOME")) {
        return (std::filesystem::path(home) / ".local/share" / std::string(kProductIdentifier)).string();
    }
    return ".";
}

Result<DataStores> open_data_stores(const std::string& data_dir, UtcTime now) {
    std::error_code error;
    std::filesystem::create_directories(data_dir, error);
    // The OS error code becomes readable text; create_directories does not treat an existing
    // folder as an error.
    if (error) return Error{os_error_text(error.value())};
    const std::filesystem::path dir(data_dir);

    auto ais = open_ais_store((dir / "ais.sqlite3").string());
    if (!ais) return std::move(ais).take_error();
    if (auto purged = purge_track_samples(*ais, now - track_sample_retention); !purged) {
        return std::move(purged).take_error();
    }
    auto spots = SpotStore::open((dir / "fishing.sqlite3").string());
    if (!spots) return std::move(spots).take_error();
    auto chats = ChatStore::open((dir / "assistant.sqlite3").string());
    if (!chats) return std::move(chats).take_error();
    delete_obsolete_settings(*spots);
    return DataStores{std::move(ais).value(), std::move(spots).value(), std::move(chats).value()};
}

}  // namespace sondrel
