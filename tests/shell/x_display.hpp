// What the tests' X clients share (x_windows.cpp, x_pointer.cpp): an owned
// display connection and the search for a program's top-level window by its
// title. Xlib's macros (Status, Bool, None) come with it, so only those
// sources, kept out of the unity batches, include this file.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace sondrel::testing {

// Windows come and go while the tree is read (WebKit makes helper windows
// and drops them); a window that vanished in between is simply not the one
// looked for.
inline int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The viewable top-level window with this title, or 0. X errors meanwhile
// are ignored, and the handler before is put back.
inline Window find_top_window(Display* display, const std::string& title) {
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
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
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

}  // namespace sondrel::testing
