// The canonical IPv6 text is written by hand: every address must read back
// as itself, in lower case, with at most one "::", and any host text must be
// joined with a port without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "links/endpoint_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)sondrel::links::host_port_text(text, 10110);

    if (size >= 16) {
        sondrel::links::Ipv6Bytes address{};
        std::memcpy(address.data(), data, 16);
        const std::string canonical = sondrel::links::canonical_ipv6_text(address);
        const auto back = sondrel::links::parse_ipv6(canonical);
        if (!back || *back != address) std::abort();
        if (canonical.find("::") != canonical.rfind("::")) std::abort();
        for (const char c : canonical) {
            if (c >= 'A' && c <= 'Z') std::abort();
        }
    }
    return 0;
}
