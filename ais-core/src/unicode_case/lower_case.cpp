#include "unicode_case/lower_case.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>

namespace sondrel {

std::string lower_case_unicode(std::string_view text) {
    // ICU takes lengths as int32_t; a text beyond that cannot come from the
    // page or a server answer (both are bounded far below), but is cut into
    // pieces at character starts rather than handed over truncated.
    constexpr std::size_t kPiece = std::numeric_limits<std::int32_t>::max() / 2;
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    while (!text.empty()) {
        std::size_t length = text.size();
        if (length > kPiece) {
            length = kPiece;
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
        }
        const std::size_t before = out.size();
        UErrorCode status = U_ZERO_ERROR;
        icu::CaseMap::utf8ToLower("", 0,
                                  icu::StringPiece(text.data(), static_cast<std::int32_t>(length)),
                                  sink, nullptr, status);
        if (U_FAILURE(status)) {
            // Only an allocation failure gets here; keep the text as it was
            // rather than lose it.
            out.resize(before);
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace sondrel
