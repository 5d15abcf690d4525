// The running application as commands and the setup hook see it: managed
// state by type, windows by label, events to the page, exit and restart.
// The GTK implementation lives in gtk_app; tests may provide their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "webview/managed_state.hpp"
#include "webview/window.hpp"
#include "webview/window_options.hpp"

namespace sondrel::webview {

class App {
public:
    virtual ~App() = default;

    virtual ManagedState& managed_state() = 0;

    // Registration while the application runs (the setup hook): a value of
    // a type that is already managed is dropped and false is returned.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return managed_state().manage(std::move(value));
    }
    template <class T>
    std::shared_ptr<T> state() {
        return managed_state().template get<T>();
    }

    virtual const std::string& name() const = 0;
    virtual const std::string& version() const = 0;

    // The application's own data folder: the user's data folder
    // ($XDG_DATA_HOME, else ~/.local/share) joined with the application
    // identifier. Not created here.
    virtual Result<std::string> app_data_dir() const = 0;

    // The window with this label, or null.
    virtual std::shared_ptr<Window> window(std::string_view label) = 0;
    virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;

    // Sends an event to the pages that have the bridge and listen to it.
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
    // The same for a payload whose objects keep the order their keys were
    // written in (a JSON value's objects are written in key order).
    virtual void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) = 0;

    // Ends the event loop; the process then ends with `code`.
    virtual void exit(int code) = 0;
    // Starts the installed program again with the same arguments, then
    // ends this process. Returns only with an error, when the new process
    // could not be started.
    virtual Status restart() = 0;
};

}  // namespace sondrel::webview
