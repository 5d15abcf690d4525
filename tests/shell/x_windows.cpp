// See x_windows.hpp. Xlib's macros (Status, Bool, None) stay in this file.
#include "shell/x_windows.hpp"

#include "shell/x_display.hpp"

namespace sondrel::testing {

namespace {

// Opens a connection to the named display and, only when that succeeds, installs ignore_x_error as
// the process-wide Xlib error handler in place of Xlib's default, which exits the process.
DisplayHandle open_display(const std::string& name) {
    DisplayHandle display(XOpenDisplay(name.c_str()));
    if (display) XSetErrorHandler(ignore_x_error);
    return display;
}

}  // namespace

// Opens a fresh connection on each call, so a window mapped after an earlier check is still seen;
// false when the display cannot be opened or no window matches.
bool window_shown(const std::string& display, const std::string& title) {
    const DisplayHandle connection = open_display(display);
    return connection && find_top_window(connection.get(), title) != 0;
}

bool request_close(const std::string& display, const std::string& title) {
    const DisplayHandle connection = open_display(display);
    if (!connection) return false;
    const Window window = find_top_window(connection.get(), title);
    if (window == 0) return false;
    // A ClientMessage of format 32 carries its payload in data.l as longs: the protocol atom goes
    // in l[0] and a timestamp in l[1].
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(connection.get(), "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.get(), "WM_DELETE_WINDOW", False));
    request.xclient.data.l[1] = CurrentTime;
    // With NoEventMask and propagate False, the event goes to the client that created the window;
    // the result says only whether Xlib sent the event, not whether the window closed.
    const bool sent = XSendEvent(connection.get(), window, False, NoEventMask, &request) != 0;
    // Flushes the request to the server before the connection is dropped; otherwise the event
    // could stay in Xlib's output buffer and never arrive.
    XSync(connection.get(), False);
    // Returns XSendEvent's status, not whether the program closed; the caller has to check that
    // itself, for instance with window_shown.
    return sent;
}

}  // namespace sondrel::testing
