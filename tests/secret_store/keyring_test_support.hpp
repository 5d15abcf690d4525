// What the keyring tests look at from outside the program: the entry as
// secret-tool (an independent Secret Service client) sees it, and the files
// left in the temporary HOME the test runs under.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sondrel_auth/auth_state.hpp"
#include "support/file_text.hpp"

namespace sondrel::testing {

// The output of a shell command.
inline std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    ::pclose(pipe);
    return output;
}

// secret-tool's view of the program's one keychain entry.
inline const std::string kLookup = std::string("secret-tool lookup service ") + kKeychainService + " account " +
                                   kKeychainAccount + " 2>/dev/null";

inline const char* test_home() { return std::getenv("SONDREL_TEST_HOME"); }

// True when some file under the test's HOME holds these bytes.
inline bool home_holds(const std::string& bytes) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test_home())) {
        if (!entry.is_regular_file()) continue;
        if (read_file_text(entry.path()).find(bytes) != std::string::npos) return true;
    }
    return false;
}

}  // namespace sondrel::testing
