// The four commands about the application itself: `app_release`,
// `app_quit` (the shell's exit, wired in the command table), `update_check`
// and `update_install`. The two update commands share the UpdateState: the
// last completed check's offer, and the flag that admits one installation
// at a time.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "updater/update_state.hpp"
#include "updater/updater.hpp"

namespace sondrel::updater {

inline constexpr std::string_view kNothingPending = "Chưa có bản cập nhật nào để cài";
inline constexpr std::string_view kAlreadyInstalling = "Bản cập nhật đang được cài";
inline constexpr std::string_view kInvalidEndpoint = "Địa chỉ cập nhật không hợp lệ: ";

// Asks the update service; answers the UpdateInfo of an offered release or
// null. The result is kept in `state` unless an installation runs.
Result<nlohmann::ordered_json> update_check(UpdateState& state, const Updater& updater);

// Downloads, verifies and installs the pending release, sending the
// download's events ({"event":"started"|"progress"|"finished", "data"})
// to `send_event`, then restarts. Returns only on failure (or when the
// restart itself fails), with the error text.
Status update_install(UpdateState& state, const Updater& updater,
                      const std::function<void(const nlohmann::ordered_json&)>& send_event);

}  // namespace sondrel::updater
