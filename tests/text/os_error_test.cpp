/*
 * Checks that os_error_text gives the error's message followed by its number, in the form "(os
 * error N)".
 */
#include "text/os_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(OsErrorText, DescribesTheErrorAndItsNumber) {
    EXPECT_EQ(os_error_text(EADDRINUSE), "Address already in use (os error 98)");
    EXPECT_EQ(os_error_text(ECONNREFUSED), "Connection refused (os error 111)");
}

}  // namespace
}  // namespace sondrel
