// What the window's web process inherits from this one, set before anything
// else runs: the environment is read by every thread, so it may only change
// while the process has one.
#pragma once

namespace sondrel::webview {

// The page's script engine collects its whole heap each time, instead of
// only the young objects between rare whole-heap collections. The page
// takes in the whole coast every two seconds; a young collection that
// comes while an answer is in hand moves that answer to the old objects,
// and with the instruments silent the page allocates too little for a
// whole-heap collection to come for hours, so the web process grew by about
// half a megabyte a minute. Collecting the whole heap each time keeps it
// flat, and lower, for less than one percent of a core more (800 vessels).
//
// An option the user set in the environment is kept.
inline constexpr char kScriptCollectorOption[] = "JSC_useGenerationalGC";
inline constexpr char kScriptCollectorValue[] = "false";

// Sets the web process's options. Call it first in main, before any thread
// starts.
void set_web_process_environment();

}  // namespace sondrel::webview
