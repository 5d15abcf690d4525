// Parses a text the test expects to be valid JSON; a refusal fails the test
// (with the parser's reason) and yields a null value.
#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "json/json_parser.hpp"

namespace sondrel::json {

inline Value parse_ok(std::string_view text) {
    auto result = parse_json(text);
    EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? std::move(result).value() : Value();
}

}  // namespace sondrel::json
