// The maker's online services as this build knows them: the domain every
// service lives under, the account API host that signs administrators in,
// and the browser-like user agent the desktop client sends there. Constants
// of the build, defined once; the proxy, the sign-in, the payment window
// and the external links all judge addresses by the same domain rule.
#pragma once

#include <string>
#include <string_view>

namespace sondrel {

inline constexpr std::string_view kMakerDomain = "halvoria.com";
// A secure origin on the maker's domain, no path.
inline constexpr std::string_view kMakerAccountApiOrigin = "https://account.halvoria.com";

// "Mozilla/5.0 (X11; Linux x86_64) ... HalvoriaSondrel/{version}": what the
// maker's services see of the desktop client.
const std::string& maker_user_agent();

// The host is the maker's domain itself or a name under it. `host` is
// compared as given: callers pass the parser's lower-cased host.
bool is_maker_host(std::string_view host);

}  // namespace sondrel
