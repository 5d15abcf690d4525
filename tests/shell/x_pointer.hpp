// A hand on the mouse and the keyboard for the window tests: the X server's
// test extension moves the pointer and presses its button (or a key) as a
// real mouse would, so that
// the toolkit and WebKit see the events the X server makes and count a
// double click from their times, as they do for the skipper. The page's own
// click() is none of that: it is one click, never the second of two.
//
// The X headers define words that the rest of the tests use (Status, None),
// so only this file's source sees them.
#pragma once

#include <string>

namespace sondrel::testing {

// Clicks the first button at (x, y), in the pixels of the page shown by
// the top-level window titled `title`. False when there is no X display
// or test extension, or no such window is shown.
bool click_in_window(const std::string& title, int x, int y);

// The two halves of a click, for a hand that holds the button down a while:
// presses the first button at (x, y) as above, and lets it go where the
// pointer is. False as for click_in_window (no display or extension, no
// such window).
bool press_in_window(const std::string& title, int x, int y);
bool release_button();

// Presses and lets go the key of that X key name ("Return") in the
// top-level window titled `title`, which is given the keyboard first (there
// is no window manager to give it when it was clicked). False when there is
// no X display or test extension, no such key or no such window shown.
bool press_key_in_window(const std::string& title, const std::string& key_name);

// How far apart in time two clicks may be and still make a double click,
// for the toolkit of this process (and the WebKit view it shows). Call it
// on the main thread once GTK has started.
void set_double_click_time(int milliseconds);

}  // namespace sondrel::testing
