// What the map shows beside the chat when a question is sent: the ocean,
// species and weather layers on screen, the closures overlay, the preset,
// what a map-view proposal may switch on, and the account's sea region. The
// page sends it inside the map context of every question; the assistant
// only describes it to the model and checks proposals against it.
//
// Each record is read strictly from the page's JSON (an object, or an array
// of its values in field order; unknown keys ignored; a key given twice
// refused). Every field may be left out: lists and names then default to
// empty (null refused), the others are optional (null = absent).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assistant/request/bounding_box.hpp"
#include "core/result.hpp"
#include "json/json_value.hpp"
#include "json/record_reader.hpp"

namespace sondrel {

// One ocean-data layer on screen.
struct WorkspaceLayer {
    std::string id;
    std::string name;
    std::optional<std::string> unit;
    std::optional<std::string> presentation;
    std::optional<std::string> depth;  // the depth the layer shows, as a label
};

struct NamedId {
    std::string id;
    std::string name;
};

// What a map-view proposal may switch on. `species` or `weather` keys in
// the page's object are ignored like any other key the record lacks.
struct ProposeOptions {
    std::vector<NamedId> ocean;
    std::vector<std::string> ocean_locked;  // "oceanLocked"
    bool species_locked = false;           // "speciesLocked"
    bool weather_locked = false;           // "weatherLocked"
};

// The account's sea region: the rectangles that make it up.
struct AccountArea {
    std::optional<std::string> region;
    std::optional<std::string> name;
    std::optional<std::string> country;
    std::vector<BoundingBox> boxes;
};

struct WorkspaceContext {
    std::vector<WorkspaceLayer> ocean;  // top layer first
    std::optional<double> depth;
    std::vector<NamedId> species;
    std::vector<NamedId> weather;
    std::optional<bool> closures;
    std::optional<NamedId> preset;
    std::optional<ProposeOptions> options;
    std::optional<AccountArea> area;
};

Result<WorkspaceLayer> read_workspace_layer(const json::Value& value, const json::ReadContext& context);
Result<NamedId> read_named_id(const json::Value& value, const json::ReadContext& context);
Result<ProposeOptions> read_propose_options(const json::Value& value, const json::ReadContext& context);
Result<AccountArea> read_account_area(const json::Value& value, const json::ReadContext& context);
Result<WorkspaceContext> read_workspace_context(const json::Value& value, const json::ReadContext& context);

}  // namespace sondrel
