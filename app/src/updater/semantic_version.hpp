// Versions of releases as Semantic Versioning 2.0.0 writes them:
// MAJOR.MINOR.PATCH, an optional pre-release after "-" and optional build
// metadata after "+". The update service names releases this way, and an
// update is offered only for a release that ranks above the running one.
//
// Ranking follows the standard's precedence (numbers, then pre-release, a
// version without one above the same version with one), and then, as the
// last tie-break, the build metadata: a release that differs only by a
// higher build suffix is newer, so the service can re-issue a build.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace sondrel::updater {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Dot-separated identifiers, empty when the version has none.
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    bool operator==(const SemanticVersion&) const = default;
};

// Reads a whole text as a version; the error says what is wrong with it.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// The version written back as text ("1.2.3-rc.1+build.5").
std::string to_string(const SemanticVersion& version);

// Precedence, then build metadata as the last tie-break.
std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right);

}  // namespace sondrel::updater
