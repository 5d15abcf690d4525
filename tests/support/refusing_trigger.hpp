// Forcing an error at one statement of a store write: a temporary trigger
// (on the test's connection only) that fails the statements it fires on
// with the text "refused", as a full disk or a damaged page would fail
// them, so that a test can check what the write leaves behind.
#pragma once

#include <string>
#include <string_view>

namespace sondrel::testing {

// The SQL that creates the trigger "refuse"; `on` is its time, event and
// table with any WHEN clause, e.g. "BEFORE DELETE ON app_settings".
// "DROP TRIGGER refuse" takes it away.
inline std::string refusing_trigger(std::string_view on) {
    return "CREATE TEMP TRIGGER refuse " + std::string(on) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
}

}  // namespace sondrel::testing
