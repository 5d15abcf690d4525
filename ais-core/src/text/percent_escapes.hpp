// "%XX" escapes in addresses, read the way a server that decodes them reads
// them. Shared by the rules that judge a path (the page's own origin, the
// maker's API) so that every judge decodes alike.
#pragma once

#include <string>
#include <string_view>

namespace sondrel {

// Each "%XX" becomes its byte; a "%" not followed by two hex digits stays as
// it is. The result is bytes, not necessarily UTF-8.
std::string percent_decoded(std::string_view text);

}  // namespace sondrel
