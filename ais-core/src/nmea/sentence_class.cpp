// Classification by address field and the reading of the six GPS sentences.
//
// Each GPS sentence has its own way of saying "this fix is not valid" (RMC
// and GLL status V or mode N, GGA quality 0, VTG mode N, THS mode V); such a
// sentence gives an empty fix rather than stale or made-up numbers.
#include "nmea/sentence_class.hpp"

#include "text/unicode_text.hpp"

#include <vector>

namespace sondrel {
namespace {

// The comma-separated fields of a sentence body; a field past the end reads
// as empty, and every field is trimmed before it is compared or read.
class SentenceFields {
public:
    explicit SentenceFields(std::string_view body) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = body.find(',', start);
            if (comma == std::string_view::npos) {
                fields_.push_back(body.substr(start));
                break;
            }
            fields_.push_back(body.substr(start, comma - start));
            start = comma + 1;
        }
    }

    std::size_t count() const { return fields_.size(); }
    std::string_view raw(std::size_t index) const { return index < fields_.size() ? fields_[index] : ""; }
    std::string_view operator[](std::size_t index) const { return trim_white_space(raw(index)); }

private:
    std::vector<std::string_view> fields_;
};

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

GpsFix read_rmc(const SentenceFields& f) {
    GpsFix fix;
    if (f[2] != "A") return fix;
    if (f.count() >= 13 && f[12] == "N") return fix;
    fix.position = parse_lat_lon(f[3], f[4], f[5], f[6]);
    if (fix.position) {
        fix.sog = parse_speed(f[7]);
        fix.cog = parse_angle(f[8]);
    }
    return fix;
}

GpsFix read_gga(const SentenceFields& f) {
    GpsFix fix;
    if (f.count() < 7) return fix;
    const auto quality = parse_small_whole_number(f[6]);
    if (!quality || *quality < 1) return fix;
    fix.position = parse_lat_lon(f[2], f[3], f[4], f[5]);
    return fix;
}

GpsFix read_gll(const SentenceFields& f) {
    GpsFix fix;
    if (f.count() < 7 || f[6] != "A") return fix;
    if (f.count() >= 8 && f[7] == "N") return fix;
    fix.position = parse_lat_lon(f[1], f[2], f[3], f[4]);
    return fix;
}

// VTG exists with unit letters (course T, course M, speed N, speed K, mode)
// and in an older form of four bare numbers.
GpsFix read_vtg(const SentenceFields& f) {
    GpsFix fix;
    const bool with_units =
        f[2] == "T" || (f.count() >= 5 && f[4] == "M") || (f.count() >= 7 && f[6] == "N");
    if (!with_units) {
        fix.cog = parse_angle(f[1]);
        fix.sog = parse_speed(f[3]);
        return fix;
    }
    if (f.count() >= 10 && f[9] == "N") return fix;
    fix.cog = parse_angle(f[1]);
    fix.sog = parse_speed(f[5]);
    if (!fix.sog) {
        if (const auto kmh = parse_speed(f[7])) fix.sog = *kmh / 1.852;
    }
    return fix;
}

GpsFix read_heading(const SentenceFields& f) {
    GpsFix fix;
    fix.heading = parse_angle(f[1]);
    return fix;
}

GpsFix read_ths(const SentenceFields& f) {
    if (f.count() >= 3 && f[2] == "V") return GpsFix{};
    return read_heading(f);
}

}  // namespace

SentenceClass classify_sentence(std::string_view sentence) {
    if (sentence.empty()) return OtherSentence{};
    const char start = sentence.front();
    std::string_view body = sentence.substr(1);
    if (const std::size_t star = body.rfind('*'); star != std::string_view::npos) body = body.substr(0, star);

    const SentenceFields fields(body);
    const std::string_view address = fields.raw(0);
    if (address.size() != 5) return OtherSentence{};
    for (const char c : address) {
        if (!is_ascii_alnum(c)) return OtherSentence{};
    }
    const std::string_view kind = address.substr(2);
    const bool dollar = start == '$';
    if (kind == "VDM" || kind == "VDO") {
        if (!dollar && start != '!') return OtherSentence{};
        return AisSentence{kind == "VDO"};
    }
    if (!dollar) return OtherSentence{};
    if (kind == "RMC") return GpsSentence{read_rmc(fields)};
    if (kind == "GGA") return GpsSentence{read_gga(fields)};
    if (kind == "GLL") return GpsSentence{read_gll(fields)};
    if (kind == "VTG") return GpsSentence{read_vtg(fields)};
    if (kind == "HDT") return GpsSentence{read_heading(fields)};
    if (kind == "THS") return GpsSentence{read_ths(fields)};
    return OtherSentence{};
}

}  // namespace sondrel
