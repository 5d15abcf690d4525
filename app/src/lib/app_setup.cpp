/*
 * Prepares the application once the window exists: sends the session end to the page, picks the
 * data directory, opens the data stores there, and registers three shared states built on the same
 * AIS store. It finishes by placing the main window if one labelled "main" exists.
 */
#include "lib/app_setup.hpp"

#include <memory>

#include "assistant/assistant_state.hpp"
#include "lib/ais_state.hpp"
#include "lib/data_stores.hpp"
#include "lib/links_setup.hpp"
#include "lib/main_window_placement.hpp"
#include "lib/session_end_event.hpp"

namespace sondrel {

Status app_setup(webview::App& app) {
    send_session_end_to_page(app);
    const std::string data_dir = choose_data_dir(app);
    auto stores = open_data_stores(data_dir, system_clock_now());
    // If the stores fail to open, the error is returned before any state is registered or the
    // window placed.
    if (!stores) return std::move(stores).take_error();
    app.manage(std::make_shared<AssistantState>(stores->ais, stores->spots, stores->chats));
    app.manage(std::make_shared<links::LinksState>(start_links_service(data_dir, stores->ais)));
    app.manage(std::make_shared<AisState>(stores->ais));
    if (auto main = app.window("main")) place_main_window(*main);
    return {};
}

}  // namespace sondrel
