// Text handed over by GLib, taken into std::string and freed in one step:
// an owned gchar* string and the message of a GError, so that no path
// forgets the g_free or the g_error_free.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace sondrel::webview {

// The text of a string the caller owns ("transfer full"), freed; empty for
// null.
inline std::string take_owned_text(gchar* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// The message of an error the caller owns, freed; `fallback` when there is
// no error.
inline std::string take_error_text(GError* error, std::string_view fallback) {
    if (error == nullptr) return std::string(fallback);
    std::string out = error->message != nullptr ? error->message : std::string(fallback);
    g_error_free(error);
    return out;
}

}  // namespace sondrel::webview
