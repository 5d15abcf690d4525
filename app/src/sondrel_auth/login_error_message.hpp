// The words for a refused sign-in or password change: the backend's error
// code, compared exactly, picks a message; an unknown code shows the
// backend's own message when it has one.
#pragma once

#include <string>
#include <string_view>

#include "sondrel_auth/ui_language.hpp"

namespace sondrel {

std::string login_error_message(std::string_view error_code, std::string_view message, UiLanguage language);

}  // namespace sondrel
