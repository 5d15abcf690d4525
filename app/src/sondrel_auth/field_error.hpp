// The error of the sign-up commands: a code, the message to show, and the
// form field at fault, so that the page can show the message beside it.
// register_error turns a refused sign-up answer into one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

struct FieldError {
    std::string code;
    std::string message;
    std::optional<std::string> field;  // "email", "password", "country", "code" or "terms"
};

FieldError field_error_new(std::string code, std::string message, std::optional<std::string> field);

// {"code": ..., "field": ... or null, "message": ...}
nlohmann::json serialize_field_error(const FieldError& error);

// Code "unreachable", the long cannot-reach text, no field.
FieldError unreachable_error(UiLanguage language);

// The backend's "errorCode" (and for "validation_failed" the field named at
// /details/0/path) picks the message and field; an unknown code of a status
// of 500 or more is reported as unreachable.
FieldError register_error(std::uint16_t status, const nlohmann::json& body, UiLanguage language);

}  // namespace sondrel
