// The administrator sign-in on the maker's account API host: the user name
// and password go to that host alone, and its JSON answer comes back to the
// page unchanged. Nothing of the sign-in is kept here; the page holds
// whatever token the answer carries.
//
// The answer counts as a refusal when its status is not 2xx or when its
// "errorCode" is written as a whole number other than 1000 (401.0, a text
// or no code at all are no error). The body is read to at most 12 MiB.
// The texts are Vietnamese, whatever the page's language.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "http/http_client.hpp"

namespace sondrel {

// POSTs to `origin` + "/api/v2/auth/admin/login" (kMakerAccountApiOrigin
// outside tests).
Result<nlohmann::ordered_json> desktop_login(const std::shared_ptr<http::Client>& client, std::string_view origin,
                                             std::string_view user, std::string_view password);

// "desktop:linux:" and the user agent: what the sign-in reports as its device.
std::string desktop_device_info();

}  // namespace sondrel
