// See x_windows.hpp. Xlib's macros (Status, Bool, None) stay in this file.
#include "shell/x_windows.hpp"

#include <X11/Xlib.h>

#include <memory>

namespace sondrel::testing {

namespace {

// Windows come and go while the tree is read (WebKit makes helper windows);
// a window that vanished in between is simply not the one looked for.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

DisplayHandle open_display(const std::string& name) {
    DisplayHandle display(XOpenDisplay(name.c_str()));
    if (display) XSetErrorHandler(ignore_x_error);
    return display;
}

// The viewable top-level window with this title, or 0.
Window find_window(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

bool window_shown(const std::string& display, const std::string& title) {
    const DisplayHandle connection = open_display(display);
    return connection && find_window(connection.get(), title) != 0;
}

bool request_close(const std::string& display, const std::string& title) {
    const DisplayHandle connection = open_display(display);
    if (!connection) return false;
    const Window window = find_window(connection.get(), title);
    if (window == 0) return false;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(connection.get(), "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.get(), "WM_DELETE_WINDOW", False));
    request.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection.get(), window, False, NoEventMask, &request) != 0;
    XSync(connection.get(), False);
    return sent;
}

}  // namespace sondrel::testing
