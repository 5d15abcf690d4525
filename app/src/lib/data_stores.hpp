// The first steps of the setup hook: where the application keeps its files,
// and the three stores opened and tidied there. Any failure here ends the
// process with its text, because no command can work without its store.
#pragma once

#include <string>

#include "core/result.hpp"
#include "store/ais_store.hpp"
#include "store/chat_store.hpp"
#include "store/spot_store.hpp"
#include "time/utc_time.hpp"
#include "webview/app.hpp"

namespace sondrel {

// Track samples older than this are deleted at every start (180 days).
inline constexpr std::chrono::seconds track_sample_retention{15'552'000};

// The application's data folder: the framework's data path; else the
// environment variable SONDREL_AIS_DIR exactly as set; else HOME joined with
// ".local/share/" and the application identifier; else ".".
std::string choose_data_dir(const webview::App& app);

struct DataStores {
    AisStore ais;
    SpotStore spots;
    ChatStore chats;
};

// Creates the folder, opens ais.sqlite3 and purges its samples older than
// the retention before `now`, opens fishing.sqlite3 and assistant.sqlite3,
// and deletes the obsolete settings of fishing.sqlite3 (failures there are
// ignored). Fails with the system's or the database's text.
Result<DataStores> open_data_stores(const std::string& data_dir, UtcTime now);

}  // namespace sondrel
