#include "core_api/maker_service.hpp"

#include "product/product_identity.hpp"

namespace sondrel {

const std::string& maker_user_agent() {
    static const std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                                     "HalvoriaSondrel/" +
                                     std::string(kProductVersion) + " Safari/605.1.15";
    return agent;
}

bool is_maker_host(std::string_view host) {
    if (host == kMakerDomain) return true;
    // The byte before the suffix must be a dot. So "tiles." followed by the domain passes, while a
    // name with letters run straight into the domain fails.
    return host.size() > kMakerDomain.size() && host.ends_with(kMakerDomain) &&
           host[host.size() - kMakerDomain.size() - 1] == '.';
}

}  // namespace sondrel
