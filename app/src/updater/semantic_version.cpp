/*
 * Parses, prints and orders semantic versions. parse_semantic_version splits off build metadata at
 * the first '+', then the pre-release at the first '-'. It checks the three core numbers and
 * parses both identifier lists. compare_versions orders by core numbers, then pre-release, then
 * build metadata, and the identifier helpers settle each list.
 */
#include "updater/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace sondrel::updater {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

// Core numbers must be plain digits without a leading zero, except "0" itself, and must fit in 64
// bits. For a string of digits, from_chars can only fail by overflow.
Result<std::uint64_t> parse_core_number(std::string_view text, std::string_view what) {
    if (!is_digits(text)) return Error{"the " + std::string(what) + " version is not a number"};
    if (text.size() > 1 && text.front() == '0') {
        return Error{"the " + std::string(what) + " version has a leading zero"};
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return Error{"the " + std::string(what) + " version is too large"};
    }
    return value;
}

// This always yields at least one part and keeps empty ones: "" gives [""], and "1..2" gives [1,
// "", 2], which the callers then refuse.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release" : "build metadata";
    std::vector<std::string> identifiers;
    for (std::string_view part : split_dots(text)) {
        if (part.empty()) return Error{"the " + std::string(what) + " has an empty identifier"};
        if (!is_identifier_text(part)) {
            return Error{"the " + std::string(what) + " may hold only letters, digits, '-' and '.'"};
        }
        // The leading-zero rule holds only for pre-release numbers; build metadata such as "007"
        // is allowed.
        if (pre_release && is_digits(part) && part.size() > 1 && part.front() == '0') {
            return Error{"a numeric pre-release identifier has a leading zero"};
        }
        identifiers.emplace_back(part);
    }
    return identifiers;
}

// Digit strings compared as numbers of any length.
std::strong_ordering compare_digit_strings(std::string_view left, std::string_view right) {
    const auto strip = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : text.substr(first);
    };
    const std::string_view a = strip(left);
    const std::string_view b = strip(right);
    // After stripping zeros, the longer string is the larger number, and equal lengths compare
    // digit by digit. Example: "10" against "9" is greater by length; "007" against "7" ties on
    // value and is greater by its original length.
    if (a.size() != b.size()) return a.size() <=> b.size();
    if (const int order = a.compare(b); order != 0) return order <=> 0;
    // Equal values: build metadata may differ only by leading zeros; fewer
    // zeros rank lower so that the order stays total.
    return left.size() <=> right.size();
}

std::strong_ordering compare_identifier(std::string_view left, std::string_view right) {
    const bool left_numeric = is_digits(left);
    const bool right_numeric = is_digits(right);
    if (left_numeric && right_numeric) return compare_digit_strings(left, right);
    // A numeric identifier always ranks below an alphanumeric one. Two alphanumeric ones compare
    // by ASCII byte, so "RC" ranks below "rc".
    if (left_numeric != right_numeric) return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return left.compare(right) <=> 0;
}

std::strong_ordering compare_identifier_lists(const std::vector<std::string>& left,
                                              const std::vector<std::string>& right) {
    const std::size_t shared = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (const auto order = compare_identifier(left[i], right[i]); order != 0) return order;
    }
    // When the shared identifiers are equal, the longer list wins: "alpha" ranks below "alpha.1".
    return left.size() <=> right.size();
}

std::string join_dots(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += '.';
        text += part;
    }
    return text;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    if (text.empty()) return Error{"the version is empty"};
    std::string_view rest = text;
    std::string_view build_text;
    bool has_build = false;
    // Splitting at '+' first lets build metadata hold '-'. Only the first '-' after that starts
    // the pre-release, so "1.0.0-x-y" has one identifier "x-y". Example: "1.2.3-rc.1+b.5" gives
    // core "1.2.3", pre-release [rc, 1] and build [b, 5].
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        build_text = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
        has_build = true;
    }
    std::string_view pre_text;
    // has_pre is kept apart from pre_text so that "1.0.0-" is refused as an empty identifier
    // rather than read as having no pre-release.
    bool has_pre = false;
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        pre_text = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
        has_pre = true;
    }
    const auto core = split_dots(rest);
    if (core.size() != 3) return Error{"the version must be MAJOR.MINOR.PATCH"};

    SemanticVersion version;
    auto major = parse_core_number(core[0], "major");
    if (!major) return std::move(major).take_error();
    auto minor = parse_core_number(core[1], "minor");
    if (!minor) return std::move(minor).take_error();
    auto patch = parse_core_number(core[2], "patch");
    if (!patch) return std::move(patch).take_error();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    if (has_pre) {
        auto identifiers = parse_identifiers(pre_text, true);
        if (!identifiers) return std::move(identifiers).take_error();
        version.pre_release = std::move(identifiers).value();
    }
    if (has_build) {
        auto identifiers = parse_identifiers(build_text, false);
        if (!identifiers) return std::move(identifiers).take_error();
        version.build = std::move(identifiers).value();
    }
    return version;
}

std::string to_string(const SemanticVersion& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    // Empty lists print nothing, so a parsed version prints back exactly as it was written.
    if (!version.pre_release.empty()) text += "-" + join_dots(version.pre_release);
    if (!version.build.empty()) text += "+" + join_dots(version.build);
    return text;
}

std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right) {
    if (const auto order = left.major <=> right.major; order != 0) return order;
    if (const auto order = left.minor <=> right.minor; order != 0) return order;
    if (const auto order = left.patch <=> right.patch; order != 0) return order;
    // A version without a pre-release ranks above the same one with one.
    if (left.pre_release.empty() != right.pre_release.empty()) {
        return left.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (const auto order = compare_identifier_lists(left.pre_release, right.pre_release); order != 0) {
        return order;
    }
    // Build metadata breaks the last ties, so two versions compare equal only when every number
    // and identifier is the same.
    return compare_identifier_lists(left.build, right.build);
}

}  // namespace sondrel::updater
