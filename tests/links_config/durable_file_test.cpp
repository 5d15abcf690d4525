// Replacing a file through a temporary one. The new bytes must be on the
// disk before the rename puts them in place: otherwise a power cut just
// after a save can leave an empty file where the configuration was. A
// stand-in for fsync records which file it was asked to force, and how big
// that file was then, and can fail the way a dying disk does. The real one
// is seen through what only a real fsync does: it refuses a descriptor that
// cannot be forced (a pipe, a closed one) with the system's error.
#include "links/durable_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace sondrel::links {
namespace {

using sondrel::testing::TempDir;

struct SyncCall {
    std::filesystem::path file;
    std::int64_t size = -1;  // -1 for a directory
};

// What the stand-in saw, and whether it fails. Plain globals: the seam is a
// plain function pointer.
std::vector<SyncCall> sync_calls;
bool sync_fails = false;

int recording_sync(int fd) {
    std::error_code ignored;
    SyncCall call{std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored)};
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) call.size = status.st_size;
    sync_calls.push_back(call);
    if (!sync_fails) return 0;
    errno = EIO;
    return -1;
}

class ReplaceFileDurably : public ::testing::Test {
protected:
    ReplaceFileDurably() {
        sync_calls.clear();
        sync_fails = false;
        std::ofstream(path) << "old bytes";
    }

    TempDir dir;
    // As the descriptors name them.
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());
    const std::filesystem::path path = folder / "ais-links.json";
    const std::filesystem::path temp = folder / "ais-links.json.tmp";
};

TEST_F(ReplaceFileDurably, ForcesTheNewBytesToDiskBeforeTheRenameAndTheFolderAfterIt) {
    ASSERT_TRUE(replace_file_durably(path, temp, "new bytes!", recording_sync));
    EXPECT_EQ(read_whole_file(path).bytes, "new bytes!");
    EXPECT_FALSE(std::filesystem::exists(temp));
    ASSERT_EQ(sync_calls.size(), 2u);
    EXPECT_EQ(sync_calls[0].file, temp);
    EXPECT_EQ(sync_calls[0].size, 10);  // written first, then forced
    EXPECT_EQ(sync_calls[1].file, folder);
    EXPECT_EQ(sync_calls[1].size, -1);
}

TEST_F(ReplaceFileDurably, AFailedSyncAnswersTheErrorAndKeepsTheOldFile) {
    sync_fails = true;
    const Status replaced = replace_file_durably(path, temp, "new bytes!", recording_sync);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "Input/output error (os error 5)");
    EXPECT_EQ(read_whole_file(path).bytes, "old bytes");
    // Only the temporary file was asked for; it stays, as after any failed step.
    ASSERT_EQ(sync_calls.size(), 1u);
    EXPECT_EQ(sync_calls[0].file, temp);
    EXPECT_EQ(read_whole_file(temp).bytes, "new bytes!");
}

TEST(FsyncToDisk, ForcesAFileAndRefusesWhatCannotBeForced) {
    const TempDir dir;
    const int file = ::open(dir.file("data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "bytes", 5), 5);
    EXPECT_EQ(fsync_to_disk(file), 0);
    ::close(file);

    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const struct {
        const char* what;
        int fd;
        int error;
    } refused[] = {{"a pipe", pipe_ends[1], EINVAL}, {"no descriptor", -1, EBADF}};
    for (const auto& c : refused) {
        errno = 0;
        EXPECT_EQ(fsync_to_disk(c.fd), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// The save as the program makes it, with the real fsync: a temporary path
// that is a FIFO takes the bytes, but they cannot be forced to any disk, so
// the save must fail before the rename and leave the file as it was.
TEST_F(ReplaceFileDurably, WithTheRealSyncBytesThatCannotBeForcedAreNotPutInPlace) {
    ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
    // A reader, so that opening the FIFO for writing does not wait.
    const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Status replaced = replace_file_durably(path, temp, "new bytes!");
    ::close(reader);
    // Asserted, since a FIFO renamed over the file would block the reads below.
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "Invalid argument (os error 22)");
    EXPECT_EQ(read_whole_file(path).bytes, "old bytes");
}

}  // namespace
}  // namespace sondrel::links
