// Where the updater asks for releases. The address is built from the
// built-in base address of the maker's backend (never from the environment
// override the account requests honour), with placeholders that are filled
// for this build when the request is sent: the operating system, the
// processor, the running version and the bundle type.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sondrel::updater {

// The placeholder values of this build.
inline constexpr std::string_view kUpdateTarget = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kUpdateArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kUpdateArch = "aarch64";
#else
#error "the update service knows releases only for x86_64 and aarch64"
#endif
inline constexpr std::string_view kUpdateBundleType = "app";
inline constexpr std::string_view kUpdateChannel = "stable";

// The base without trailing "/" characters, then the path and query with
// the placeholders left in as literal text.
std::string update_endpoint_template(std::string_view backend_base);

// The endpoint with every placeholder replaced, in its literal form
// "{{name}}" and in its percent-encoded form "%7B%7Bname%7D%7D".
std::string fill_endpoint_placeholders(std::string_view endpoint, std::string_view current_version);

// Text with every byte outside the unreserved set of RFC 3986 written as %XX.
std::string percent_encode(std::string_view text);

// The keys of the answer's "platforms" object that fit this build, in the
// order they are looked up: "linux-{arch}-app", then "linux-{arch}".
std::array<std::string, 2> platform_keys();

}  // namespace sondrel::updater
