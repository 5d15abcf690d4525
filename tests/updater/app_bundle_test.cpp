/*
 * Tests replace_bundle and bundle_of_program on real folders in a TempDir. The fixture sets up a
 * marked application folder, gzip tar archives are built in memory, and a snapshot of the whole
 * temporary root is compared before and after each call. A good release replaces the folder's
 * content with the archive's single top folder. Every refused archive, unmarked folder or
 * unwritable parent must leave the snapshot unchanged and report a matching error. Escaping paths,
 * links, hard links, devices and extra top folders share one case list, and each case is added to
 * a fresh copy of the good release.
 */
#include "updater/app_bundle.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "release_archive_builder.hpp"
#include "release_signing.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::updater {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveEntry;
using testing::build_tar_gz;
using testing::file_entry;
using testing::folder_entry;
using testing::link_entry;
using testing::read_file_text;
using testing::write_file_text;
using Kind = ArchiveEntry::Kind;


// Every path under a folder with its content (files), its target (links)
// or nothing (folders): what a test compares before and after.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Names are relative to the folder, so the same tree compares equal wherever it sits, and
        // the map sorts the entries by path.
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links are checked first because is_regular_file follows a symlink, so a link to a file
        // would otherwise be recorded as that file's content.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = read_file_text(entry.path().string());
        } else {
            // Folders, and anything else such as devices, are recorded as "/".
            entries[name] = "/";
        }
    }
    return entries;
}

// Each test starts with a root holding the marked bundle folder, which contains an old program,
// and outside.txt beside it, which no archive may touch.
class AppBundle : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(bundle_);
        // The marker with bundle_marker_text() is what ReplacesOnlyAMarkedFolder removes to get a
        // refusal.
        write_file_text((bundle_ / "halvoria-sondrel.bundle").string(), bundle_marker_text());
        write_file_text((bundle_ / "halvoria-sondrel").string(), "old program");
        write_file_text(root_.file("outside.txt"), "not part of the application");
    }

    // One top folder holding the marker, a program with set-user-id among its mode bits, a nested
    // folder, a relative symlink and a hard link inside the tree.
    static std::vector<ArchiveEntry> good_release() {
        return {
            folder_entry("halvoria-sondrel-0.5.0/"),
            file_entry("halvoria-sondrel-0.5.0/halvoria-sondrel.bundle", bundle_marker_text()),
            file_entry("halvoria-sondrel-0.5.0/halvoria-sondrel", "new program", 04755),
            folder_entry("halvoria-sondrel-0.5.0/share/"),
            file_entry("halvoria-sondrel-0.5.0/share/notes.txt", "notes"),
            link_entry(Kind::symlink, "halvoria-sondrel-0.5.0/share/current", "../halvoria-sondrel"),
            link_entry(Kind::hardlink, "halvoria-sondrel-0.5.0/share/notes-again.txt",
                       "halvoria-sondrel-0.5.0/share/notes.txt"),
        };
    }

    testing::TempDir root_;
    // Gets the same name as the program file so that bundle_of_program can be tried inside it and
    // beside it.
    const fs::path bundle_ = root_.path() / "halvoria-sondrel";
};

TEST_F(AppBundle, ReplacesTheBundleWithTheArchivesTopFolder) {
    // The archive's top folder is named differently from the bundle; only its content takes the
    // bundle's place.
    const auto replaced = replace_bundle(bundle_, build_tar_gz(good_release()));
    ASSERT_TRUE(replaced) << replaced.error();
    // The hard link shows up as a second file with the same content, because snapshot reads
    // content, not file identity.
    EXPECT_EQ(snapshot(bundle_), (std::map<std::string, std::string>{
                                     {"halvoria-sondrel", "new program"},
                                     {"halvoria-sondrel.bundle", bundle_marker_text()},
                                     {"share", "/"},
                                     {"share/current", "-> ../halvoria-sondrel"},
                                     {"share/notes-again.txt", "notes"},
                                     {"share/notes.txt", "notes"},
                                 }));
    // The old folder and the staging folder are gone; nothing else moved.
    EXPECT_EQ(snapshot(root_.path()).size(), snapshot(bundle_).size() + 2);
    // With the size check above: 6 entries in the bundle plus the bundle folder itself and
    // outside.txt make the 8 in the root.
    EXPECT_EQ(read_file_text(root_.file("outside.txt")), "not part of the application");
    // The program keeps its execute bits but not set-user-id.
    const auto mode = fs::status(bundle_ / "halvoria-sondrel").permissions();
    // The program was archived with mode 04755; the set-user-id bit is dropped while owner execute
    // survives.
    EXPECT_EQ(mode & fs::perms::set_uid, fs::perms::none);
    EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(AppBundle, AcceptsArchivesMadeFromInsideTheirParentFolder) {
    // Paths like "./top/..." together with a leading "./" folder entry must resolve to the same
    // single top folder.
    std::vector<ArchiveEntry> entries = {folder_entry("./")};
    for (auto entry : good_release()) {
        entry.path = "./" + entry.path;
        entries.push_back(std::move(entry));
    }
    const auto replaced = replace_bundle(bundle_, build_tar_gz(entries));
    EXPECT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(read_file_text((bundle_ / "halvoria-sondrel").string()), "new program");
}

TEST_F(AppBundle, RefusedArchivesLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        ArchiveEntry extra;
        const char* error;
    };
    const std::string top = "halvoria-sondrel-0.5.0/";
    // Each extra entry joins an otherwise good release, so the refusal comes from that entry
    // alone; the expected text only has to appear somewhere in the error.
    const std::vector<Case> cases = {
        {"absolute path", file_entry(root_.file("planted.txt"), "x"), "leaves the application folder"},
        {"dot-dot", file_entry(top + "../planted.txt", "x"), "leaves the application folder"},
        {"dot-dot inside", file_entry(top + "share/../../planted.txt", "x"), "leaves the application folder"},
        {"link out of the tree", link_entry(Kind::symlink, top + "share/out", "../../outside.txt"),
         "is a link that leaves the application folder"},
        {"absolute link", link_entry(Kind::symlink, top + "etc", "/etc"), "is a link that leaves"},
        {"hard link out", link_entry(Kind::hardlink, top + "passwd", "/etc/passwd"), "is a hard link"},
        {"hard link up", link_entry(Kind::hardlink, top + "outside", "../outside.txt"), "is a hard link"},
        {"hard link to another tree", link_entry(Kind::hardlink, top + "other", "other-top/file"), "is a hard link"},
        {"character device", {Kind::char_device, top + "null", "", "", 0666}, "is a device or special file"},
        {"fifo", {Kind::fifo, top + "pipe", "", "", 0644}, "is a device or special file"},
        {"second top folder", file_entry("other-top/file", "x"), "is outside the one top folder"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Taken fresh for each case, so the case that changes the root is the one that fails.
        const auto before = snapshot(root_.path());
        auto entries = good_release();
        entries.push_back(test.extra);
        const auto replaced = replace_bundle(bundle_, build_tar_gz(entries));
        // ASSERT ends the whole test at the first archive that is accepted, since the later
        // snapshots would no longer mean anything.
        ASSERT_FALSE(replaced);
        EXPECT_NE(replaced.error().find(test.error), std::string::npos) << replaced.error();
        // The whole root, bundle and sibling alike, must match: no staging folder or partial
        // extraction may remain.
        EXPECT_EQ(snapshot(root_.path()), before);
    }
}

TEST_F(AppBundle, RefusesArchivesWithoutAMarkedTopFolder) {
    struct Case {
        const char* name;
        std::string archive;
    };
    // These cases cover a missing marker, a marker with other text, no top folder, no entries, and
    // bytes that are not gzip; only the unchanged root is checked, not the message.
    const std::vector<Case> cases = {
        {"no marker", build_tar_gz({folder_entry("top/"), file_entry("top/halvoria-sondrel", "new")})},
        {"marker of another application",
         build_tar_gz({folder_entry("top/"), file_entry("top/halvoria-sondrel.bundle", "org.other.app\n")})},
        {"a file at the top", build_tar_gz({file_entry("halvoria-sondrel", "new")})},
        {"empty archive", build_tar_gz({})},
        {"not an archive", "plain bytes, not gzip"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto before = snapshot(root_.path());
        EXPECT_FALSE(replace_bundle(bundle_, test.archive));
        EXPECT_EQ(snapshot(root_.path()), before);
    }
}

TEST_F(AppBundle, ReplacesOnlyAMarkedFolder) {
    // The archive stays good; only the installed folder loses its marker.
    fs::remove(bundle_ / "halvoria-sondrel.bundle");
    const auto before = snapshot(root_.path());
    const auto replaced = replace_bundle(bundle_, build_tar_gz(good_release()));
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find("is not an installed Halvoria Sondrel application folder"), std::string::npos);
    EXPECT_EQ(snapshot(root_.path()), before);
}

TEST_F(AppBundle, FindsTheBundleOfAProgramOnlyWhenMarked) {
    // The program's parent folder holds the marker, while the second path's parent is the unmarked
    // temporary root.
    const auto found = bundle_of_program(bundle_ / "halvoria-sondrel");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, bundle_);
    const auto loose = bundle_of_program(root_.path() / "halvoria-sondrel");
    ASSERT_FALSE(loose);
    EXPECT_NE(loose.error().find("which is not an installed application folder"), std::string::npos);
}

TEST_F(AppBundle, AFolderTheUserCannotWriteIsAnError) {
    // Run as an ordinary user: root may write anything.
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    // Built before the death test so the child process only runs the replacement.
    const std::string archive = build_tar_gz(good_release());
    // When run as root, the child switches to gid and uid 65534, since root could write the
    // read-only parent anyway. Exit 2 marks a failed switch, 1 an unexpected success, and 0 with
    // the message on stderr the expected refusal.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            const auto replaced = replace_bundle(bundle_, archive);
            if (!replaced) fprintf(stderr, "%s\n", replaced.error().c_str());
            _exit(replaced ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "cannot be written");
    // Back in the parent, the old program is still in place after the refused replacement.
    EXPECT_EQ(read_file_text((bundle_ / "halvoria-sondrel").string()), "old program");
}

}  // namespace
}  // namespace sondrel::updater
