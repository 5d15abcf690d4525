// What one assistant tool gives back to the turn that called it. The model
// called the tool and reads its result; the user sees a one-line summary on
// the tool chip. A failure carries only the error text, which goes to the
// model unchanged (the turn picks the chip's text for a failure itself).
#pragma once

#include <string>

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

}  // namespace sondrel
