/*
 * Drives the pointer and keyboard through the XTest extension, opening a new display connection
 * for each call that closes when its handle leaves scope. The press and key calls first find the
 * titled top-level window with X errors silenced. They then translate the window point to root
 * coordinates or give that window the focus, send the fake events, and sync so that the server has
 * them before returning. A release acts wherever the pointer already is, so it follows a press.
 */
#include "shell/x_pointer.hpp"

#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

#include "shell/x_display.hpp"

namespace sondrel::testing {

namespace {

// The display of $DISPLAY when it offers the test extension, else none.
DisplayHandle open_test_display() {
    // A null pointer means $DISPLAY; when no server answers, the handle is empty and callers
    // return false.
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return display;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Resetting closes the connection, so a server without the test extension looks the same as no
    // server to every caller.
    if (XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor) == 0) display.reset();
    return display;
}

}  // namespace

bool press_in_window(const std::string& title, int x, int y) {
    const DisplayHandle display = open_test_display();
    if (!display) return false;
    // The window can vanish between the search and the translation, so errors stay ignored across
    // both calls; find_top_window puts back this same silencing handler.
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Window window = find_top_window(display.get(), title);
    int screen_x = 0;
    int screen_y = 0;
    Window child = 0;
    const bool placed = window != 0 && XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()),
                                                             x, y, &screen_x, &screen_y, &child) != 0;
    XSetErrorHandler(previous);
    if (!placed) return false;
    // Only the press of button 1 is sent, so the button stays down until release_button sends the
    // matching release.
    XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), screen_x, screen_y, CurrentTime);
    XTestFakeButtonEvent(display.get(), 1, True, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool release_button() {
    const DisplayHandle display = open_test_display();
    if (!display) return false;
    XTestFakeButtonEvent(display.get(), 1, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool click_in_window(const std::string& title, int x, int y) {
    return press_in_window(title, x, y) && release_button();
}

bool press_key_in_window(const std::string& title, const std::string& key_name) {
    const DisplayHandle display = open_test_display();
    if (!display) return false;
    const KeySym key = XStringToKeysym(key_name.c_str());
    // An unknown key name or a keysym with no keycode on this server both give 0, which makes the
    // call return false.
    const KeyCode code = key == NoSymbol ? 0 : XKeysymToKeycode(display.get(), key);
    if (code == 0) return false;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Window window = find_top_window(display.get(), title);
    // Focus is given directly because no window manager would move it on a click.
    if (window != 0) XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    if (window == 0) return false;
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

void set_double_click_time(int milliseconds) {
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", milliseconds, nullptr);
}

}  // namespace sondrel::testing
