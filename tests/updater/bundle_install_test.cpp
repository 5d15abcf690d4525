/*
 * Installs the built project with `cmake --install` into a temporary prefix and checks the result.
 * The program must sit in lib/halvoria-sondrel next to a marker file whose text equals
 * bundle_marker_text(), and bin/halvoria-sondrel must lead to that same program. bundle_of_program
 * must then find the folder from the program path. Finally, replace_bundle must accept a gzip tar
 * made by the system tar from a copy of that marker and a new program, and put the new program's
 * contents in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "release_signing.hpp"
#include "support/temp_dir.hpp"
#include "updater/app_bundle.hpp"

namespace sondrel::updater {
namespace {

namespace fs = std::filesystem;

// Output is thrown away, so only the exit status of std::system matters, and zero means success.
// Callers wrap paths in single quotes so that spaces survive the shell.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(BundleInstall, LaysOutAMarkedApplicationFolderThatUpdatesCanReplace) {
    testing::TempDir prefix;
    ASSERT_EQ(run(std::string("'") + SONDREL_CMAKE_COMMAND + "' --install '" + SONDREL_BUILD_DIR + "' --prefix '" +
                  prefix.path().string() + "'"),
              0);
    const fs::path bundle = prefix.path() / "lib" / "halvoria-sondrel";
    const fs::path program = bundle / "halvoria-sondrel";
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_EQ(testing::read_file_text((bundle / kBundleMarkerName).string()), bundle_marker_text());
    // fs::canonical resolves symlinks on both sides, so this passes only if the bin entry leads to
    // the bundle's program rather than to a separate file.
    EXPECT_EQ(fs::canonical(prefix.path() / "bin" / "halvoria-sondrel"), fs::canonical(program));

    const auto found = bundle_of_program(program);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, bundle);

    // A release made by GNU tar from an installed folder replaces it.
    const fs::path release_root = prefix.path() / "release";
    // The release's top folder is named differently from the installed folder, so the replacement
    // shown here works without the two names matching.
    fs::create_directories(release_root / "halvoria-sondrel-next");
    fs::copy_file(bundle / kBundleMarkerName, release_root / "halvoria-sondrel-next" / kBundleMarkerName);
    testing::write_file_text((release_root / "halvoria-sondrel-next" / "halvoria-sondrel").string(), "next");
    const std::string archive_path = (prefix.path() / "release.tar.gz").string();
    ASSERT_EQ(run("tar -C '" + release_root.string() + "' -czf '" + archive_path + "' halvoria-sondrel-next"), 0);
    // The archive is handed over as its bytes, read into memory, not as a path.
    const auto replaced = replace_bundle(bundle, testing::read_file_text(archive_path));
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(testing::read_file_text(program.string()), "next");
}

}  // namespace
}  // namespace sondrel::updater
