// Where the payment window may go. It shows the maker's payment page, which
// may pass the user on to a card issuer's or a payment provider's pages, so
// any public https address is allowed; about:, blob: and data: documents
// are the page's own. Everything else is refused: plain http (readable and
// changeable on the way), files, the application's own scheme, mail links,
// and hosts of this computer or its network. A payment page that sends the
// user to "https://192.168.1.1" or "https://localhost" would otherwise reach
// the router's administration page or a local service with the user's
// cookies and clicks. A refused navigation simply does not happen.
#pragma once

#include <string_view>

namespace sondrel {

bool pay_navigation_allowed(std::string_view url);

// IP literals of loopback, unspecified, private and link-local ranges
// (127/8, 0/8, 10/8, 172.16/12, 192.168/16, 169.254/16, ::1, ::,
// fc00::/7, fe80::/10, and IPv4 addresses mapped into IPv6). An IPv6 host
// may be written with its brackets.
bool is_local_ip_literal(std::string_view host);

}  // namespace sondrel
