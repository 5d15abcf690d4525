// An HTTP status as people read it: the number and its reason phrase
// ("404 Not Found"), as the download failure text names it.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel::updater {

// The number alone for a status without a registered phrase.
std::string http_status_text(std::uint16_t status);

}  // namespace sondrel::updater
