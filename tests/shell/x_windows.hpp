// The program's top-level windows as the X server sees them, looked at and
// closed from outside the program, as a window manager would: a test that
// starts the program (or runs it in its own process) finds its window by
// title and asks it to close, the way the close button of a window frame
// does, so that the program goes through its own end.
#pragma once

#include <string>

namespace sondrel::testing {

// True when a viewable top-level window on `display` has this title.
bool window_shown(const std::string& display, const std::string& title);

// Sends the window with this title the window manager's close request
// (WM_PROTOCOLS with WM_DELETE_WINDOW). False when no such window is shown
// or the display cannot be opened. No window manager is needed: the
// toolkit takes the request from any client.
bool request_close(const std::string& display, const std::string& title);

}  // namespace sondrel::testing
