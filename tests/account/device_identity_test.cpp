// The device name and system the sign-in sends, from files in the shape of
// /etc/machine-info and /etc/os-release.
#include "sondrel_auth/device_identity.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sondrel {
namespace {

// Fixture directory from the SONDREL_FIXTURES build definition; the trailing slash lets a bare
// file name be appended.
const std::string kFixtures = std::string(SONDREL_FIXTURES) + "/device_identity/";

// Points every source at fixtures: os_release lists candidate files tried in order, host defaults
// to "deckhouse", and std::nullopt means there is no host name at all.
DeviceIdentitySources sources(const std::string& machine_info, std::vector<std::string> os_release,
                              std::optional<std::string> host = "deckhouse") {
    DeviceIdentitySources given;
    given.machine_info = kFixtures + machine_info;
    // Cleared so that only the listed fixtures are searched, whatever the struct held before.
    given.os_release.clear();
    for (const std::string& name : os_release) given.os_release.push_back(kFixtures + name);
    // Captures host by value, so the callable stays valid after this helper returns.
    given.host_name = [host] { return host; };
    return given;
}

TEST(DeviceIdentity, PrettyNamesWithQuotingUndoneAndControlsRemoved) {
    const DeviceIdentity identity = read_device_identity(sources("machine-info-quoted", {"os-release-escapes"}));
    EXPECT_EQ(identity.device_name, "Tàu \"Hải Long\" 07");
    // Quotes come back unescaped, while $ and backslash stay literal, so nothing is expanded.
    EXPECT_EQ(identity.device_os, "Debian GNU/Linux 12 \"bookworm\" $HOME \\ back");
}

TEST(DeviceIdentity, HostNameWhenThereIsNoPrettyName) {
    // A file without the key and a file that does not exist both fall back to the host name.
    for (const char* machine_info : {"machine-info-without-name", "no-such-file"}) {
        EXPECT_EQ(read_device_identity(sources(machine_info, {})).device_name, "deckhouse") << machine_info;
    }
    // A host name is cleaned like any device text.
    EXPECT_EQ(read_device_identity(sources("no-such-file", {}, " boat\n")).device_name, "boat");
}

TEST(DeviceIdentity, FallbacksWhenNothingNamesTheComputer) {
    // No host name, and a host name made only of blanks and control characters, both end in the
    // fixed fallbacks.
    for (std::optional<std::string> host : {std::optional<std::string>{}, std::optional<std::string>{" \x01\t"}}) {
        const DeviceIdentity identity = read_device_identity(sources("no-such-file", {"no-such-file"}, host));
        EXPECT_EQ(identity.device_name, "Sondrel Desktop");
        EXPECT_EQ(identity.device_os, "Linux");
    }
}

TEST(DeviceIdentity, FirstReadableOsReleaseIsTheOneUsed) {
    EXPECT_EQ(read_device_identity(sources("no-such-file", {"no-such-file", "os-release-single-quoted"})).device_os,
              "Plain \\ single");
    // The unquoted file is readable, so the escapes file after it is never consulted.
    EXPECT_EQ(read_device_identity(sources("no-such-file", {"os-release-unquoted", "os-release-escapes"})).device_os,
              "Unquoted words$x");
    // A readable file without PRETTY_NAME ends the search.
    EXPECT_EQ(read_device_identity(sources("no-such-file", {"machine-info-without-name", "os-release-escapes"}))
                  .device_os,
              "Linux");
}

TEST(DeviceIdentity, AssignmentValues) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    // The last assignment wins and surrounding blanks and CR are trimmed. A commented line, a
    // longer key and a bare key give nothing. An unterminated quote runs to the end, and
    // backslash-n stays two characters. An empty value is an empty string, not absent, and a byte
    // that is not valid UTF-8 becomes the replacement character.
    const Case cases[] = {
        {"KEY=one\nKEY=two\n", "two"},
        {"  KEY=\"a b\"  \r\n", "a b"},
        {"#KEY=x\n", std::nullopt},
        {"KEYS=x\nKEY", std::nullopt},
        {"KEY=\"unterminated", "unterminated"},
        {"KEY=\"a\\nb\"", "a\\nb"},
        {"KEY=", ""},
        {"KEY=\"\xff\"", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(assignment_value(c.text, "KEY"), c.value) << c.text;
}

TEST(DeviceIdentity, LongNameIsCutToAHundredCharacters) {
    const std::string name(150, 'x');
    EXPECT_EQ(read_device_identity(sources("no-such-file", {}, name)).device_name, std::string(100, 'x'));
}

}  // namespace
}  // namespace sondrel
