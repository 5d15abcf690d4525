// Stands in for the desktop's "xdg-open" in the link tests: it writes its
// arguments and the descriptors it was started with, one per line, to the
// file named by SONDREL_OPENER_LOG, and opens nothing.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* log_path = std::getenv("SONDREL_OPENER_LOG");
    if (log_path == nullptr) return 2;
    std::string report = "argc " + std::to_string(argc - 1) + "\n";
    for (int i = 1; i < argc; ++i) report += std::string("arg ") + argv[i] + "\n";
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            report += std::string("fd ") + entry->d_name + "\n";
        }
        closedir(fds);
    }
    // Written whole under a temporary name, then renamed: the test sees
    // either nothing or all of it.
    const std::string partial = std::string(log_path) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (out == nullptr) return 3;
    std::fputs(report.c_str(), out);
    std::fclose(out);
    return std::rename(partial.c_str(), log_path) == 0 ? 0 : 4;
}
