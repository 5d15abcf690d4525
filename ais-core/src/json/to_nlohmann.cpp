/*
 * Converts the strict reader's Value tree into nlohmann::ordered_json recursively, kind by kind.
 * Negative integers go over as i64 and the rest as u64, so the whole unsigned range survives.
 */
#include "json/to_nlohmann.hpp"

namespace sondrel::json {

nlohmann::ordered_json to_ordered_json(const Value& value) {
    switch (value.kind()) {
        case Kind::Null: return nullptr;
        case Kind::Boolean: return value.as_bool();
        case Kind::Integer:
            if (value.is_negative()) return *value.as_i64();
            return *value.as_u64();
        case Kind::Float: return value.as_double();
        case Kind::String: return value.as_string();
        case Kind::Array: {
            auto out = nlohmann::ordered_json::array();
            for (const Value& item : value.items()) out.push_back(to_ordered_json(item));
            return out;
        }
        case Kind::Object: {
            auto out = nlohmann::ordered_json::object();
            // operator[] on a key already present overwrites its value in place, so a repeated key
            // keeps its first position and its last value.
            for (const Member& m : value.members()) out[m.key] = to_ordered_json(m.value);
            return out;
        }
    }
    // Reached only for a kind value outside the enumerators.
    return nullptr;
}

}  // namespace sondrel::json
