// What this computer is called when the user signs in, so that the account
// page of the service can list the user's devices: a name and the system.
//
// The name is the pretty host name the desktop's settings show
// (PRETTY_HOSTNAME of /etc/machine-info, as `hostnamectl --pretty` prints
// it), else the host name, else "Sondrel Desktop"; the system is the
// distribution's PRETTY_NAME of os-release, else "Linux". Both come from
// files rather than from tools, so no system bus is needed and nothing is
// run. The files are read with a size bound and their values are cleaned
// like any device text (control characters out, at most 100 characters).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrel {

struct DeviceIdentity {
    std::string device_name;
    std::string device_os;
};

// Where the identity is read from; tests point it at their own files.
struct DeviceIdentitySources {
    std::string machine_info = "/etc/machine-info";
    // The first of these files that can be read is the os-release file.
    std::vector<std::string> os_release = {"/etc/os-release", "/usr/lib/os-release"};
    std::function<std::optional<std::string>()> host_name = system_host_name;

    // gethostname(), or nothing.
    static std::optional<std::string> system_host_name();
};

DeviceIdentity read_device_identity(const DeviceIdentitySources& sources);

// The identity of this process, read on first use (concurrent first uses
// read it once) and kept until the process ends.
const DeviceIdentity& device_identity();

// The value of `key` in a file of shell-style assignments (os-release(5),
// machine-info(5)): comments and blank lines skipped, the quoting and
// backslash escapes undone. The last assignment of the key wins.
std::optional<std::string> assignment_value(std::string_view text, std::string_view key);

}  // namespace sondrel
