// The tools the AI model may call, as the model is told about them: for
// each a name, a description written for the model and a JSON Schema of its
// arguments. The names and property names here are the ones the tool bodies
// read, so this list is the contract between the model and the tools.
//
// Defaults are stated only in the descriptions (no "default" keyword): the
// tool bodies apply them. A tool without required arguments has no
// "required" key at all.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace sondrel {

// A new array of the fifteen tools, each {"description", "input_schema",
// "name"}; every call builds the same value.
nlohmann::json assistant_tool_list();

// True when a tool of that name is in the list.
bool is_catalogued_tool(std::string_view name);

}  // namespace sondrel
