// What one assistant tool gives back to the turn that called it. The model
// called the tool and reads its result; the user sees a one-line summary on
// the tool chip. A failure carries only the error text, which goes to the
// model unchanged (the turn picks the chip's text for a failure itself).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace sondrel {

struct ToolOutput {
    // For the tool chip, in the interface language.
    std::string summary;
    // For the model; objects are written with their keys in byte order.
    nlohmann::json result;
};

// A tool body returns `ToolOutput{summary, result}` or `Error{text}`.
using ToolResult = Result<ToolOutput>;

// The error of a call whose requests the turn's cancel cut short. It is
// written for the model; the chip says "stopped" in the user's language
// instead of a failure, since nothing went wrong.
inline constexpr std::string_view kToolStoppedText = "stopped: the user stopped the answer before this call finished";

inline Error tool_stopped() { return Error{std::string(kToolStoppedText)}; }

}  // namespace sondrel
