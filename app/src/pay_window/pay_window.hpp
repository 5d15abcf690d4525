// The payment window: the maker's payment page in a second window labelled
// "pay", beside the main one. It shows an outside page, so it gets no
// bridge: no command, no event and no message handler reach it. It moves
// only where pay_navigation_allowed lets it, never opens further windows,
// and when it goes (closed by the user or by close_pay_window) the page is
// told once, by the event "pay-window" {"state": "closed"}.
//
// At most one exists: a second open navigates the one there is, gives it
// the new title when one is given, and brings it to the front.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "webview/app.hpp"

namespace sondrel {

inline constexpr const char* kPayWindowLabel = "pay";
inline constexpr const char* kPayWindowEvent = "pay-window";

// "This address cannot be opened" for an address that is not a maker page;
// the framework's text when it cannot create or navigate the window.
Status open_pay_window(webview::App& app, std::string_view url, const std::optional<std::string>& title);

// Nothing to do when there is no payment window.
Status close_pay_window(webview::App& app);

// The settings of a new payment window (its title already chosen).
webview::WindowOptions pay_window_options(webview::App& app, const std::string& url, const std::string& title);

}  // namespace sondrel
