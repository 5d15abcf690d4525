// Loading ais-links.json from real files: the defaults and the exact warning
// lines for each kind of bad file, and the copy of a refused file that keeps
// its sources from being lost at the next save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "links/durable_file.hpp"

#include "links/links_config_writer.hpp"
#include "links/load_links_config.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::links {
namespace {

using sondrel::testing::TempDir;

// Exercises read_links_config_file and load_links_config on real files in a temporary directory. A
// missing file gives the defaults with no warnings. An accepted file is normalized in memory but
// never rewritten. A file refused by the reader or by validate_sources gives the defaults, a
// warning naming the path and the reason, and a second warning once its bytes are copied to the
// path plus ".rejected". load_links_config prints the same warnings to standard error, one per
// line. write_file and read_file do raw byte I/O so that the tests control the exact contents.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const std::string& path) { return read_whole_file(path).bytes; }

TEST(LoadLinksConfig, MissingFileGivesTheDefaultsSilently) {
    TempDir dir;
    const auto loaded = read_links_config_file(dir.file("ais-links.json"));
    EXPECT_EQ(loaded.config, links_config_default());
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("ais-links.json.rejected")));
}

TEST(LoadLinksConfig, AcceptedFilesAreNormalized) {
    TempDir dir;
    const std::string path = dir.file("ais-links.json");
    // Surrounding whitespace, and a field set to its default value, still give a config equal to
    // the defaults.
    for (const char* text : {"{}", "[]", " {\"autoUdp\": true}\n"}) {
        write_file(path, text);
        const auto loaded = read_links_config_file(path);
        EXPECT_EQ(loaded.config, links_config_default()) << text;
        EXPECT_TRUE(loaded.warnings.empty()) << text;
    }
    write_file(path, R"({"udpPorts":[2000,0,2000,10110],"sources":[{"kind":"gpsd"}]})");
    const auto loaded = read_links_config_file(path);
    EXPECT_TRUE(loaded.warnings.empty());
    // The loaded config is normalized the same way validate_sources normalizes: the 0 and the
    // repeated 2000 are gone, and the gpsd id has been built.
    EXPECT_EQ(loaded.config.udp_ports, (std::vector<std::uint16_t>{2000, 10110}));
    ASSERT_EQ(loaded.config.sources.size(), 1u);
    EXPECT_EQ(loaded.config.sources[0].id, "gpsd:127.0.0.1:2947");
    EXPECT_FALSE(std::filesystem::exists(path + ".rejected"));
    // Loading never writes the file.
    EXPECT_EQ(read_file(path), R"({"udpPorts":[2000,0,2000,10110],"sources":[{"kind":"gpsd"}]})");
}

TEST(LoadLinksConfig, RefusedFilesGiveDefaultsAWarningAndACopy) {
    struct Case {
        std::string bytes;
        std::string warning;  // after "AIS links: " and the path
    };
    const Case cases[] = {
        {"", " bị hỏng: EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", " bị hỏng: expected value at line 1 column 1"},
        {R"({"sources":[{"kind":"UDP"}]})",
         " bị hỏng: unknown variant `UDP`, expected one of `udp`, `tcp`, `serial`, `gpsd` at line 1 column 25"},
        {"{\n  \"tcpPorts\": [1],\n  \"tcpPorts\": [2]\n}", " bị hỏng: duplicate field `tcpPorts` at line 3 column 12"},
        {R"({"sources":[{"kind":"udp","label":"Cổng xa","port":0}]})",
         ": Nguồn UDP \"Cổng xa\" cần số cổng từ 1 đến 65535"},
    };
    TempDir dir;
    const std::string path = dir.file("ais-links.json");
    const std::string copy = path + ".rejected";
    // A stale copy is already present, and each refused file must overwrite it with its own bytes.
    write_file(copy, "an older copy");
    for (const auto& c : cases) {
        write_file(path, c.bytes);
        const auto loaded = read_links_config_file(path);
        EXPECT_EQ(loaded.config, links_config_default());
        // Reader refusals, whose warning texts begin with the corrupt-file marker, get an extra
        // prefix phrase before the path. Refusals from validate_sources follow the path directly
        // with a colon.
        const bool refused_by_reader = c.warning.starts_with(" bị hỏng");
        const std::string first =
            refused_by_reader ? "AIS links: Tệp cấu hình " + path + c.warning : "AIS links: " + path + c.warning;
        ASSERT_EQ(loaded.warnings.size(), 2u);
        EXPECT_EQ(loaded.warnings[0], first);
        EXPECT_EQ(loaded.warnings[1], "AIS links: Đã giữ lại bản sao của tệp bị từ chối: " + copy);
        EXPECT_EQ(read_file(copy), c.bytes);
        EXPECT_EQ(read_file(path), c.bytes);  // the file itself is left as it was
        // The copy is written without leaving a .tmp file beside it.
        EXPECT_FALSE(std::filesystem::exists(copy + ".tmp"));
    }
}

TEST(LoadLinksConfig, UnreadableFile) {
    TempDir dir;
    const std::string path = dir.file("ais-links.json");
    // Because nothing could be read, there is only the read warning and no copy is attempted.
    std::filesystem::create_directory(path);  // reading a directory fails even as root
    const auto loaded = read_links_config_file(path);
    EXPECT_EQ(loaded.config, links_config_default());
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.warnings[0], "AIS links: Không đọc được " + path + ": Is a directory (os error 21)");
}

TEST(LoadLinksConfig, CopyThatCannotBeKeptIsReported) {
    TempDir dir;
    const std::string path = dir.file("ais-links.json");
    write_file(path, "[1]");
    // A directory that is not empty stands where the copy should go, so keeping the copy fails
    // with the system's error. The refusal warning still comes first.
    std::filesystem::create_directory(path + ".rejected");
    std::filesystem::create_directory(path + ".rejected/inside");
    const auto loaded = read_links_config_file(path);
    ASSERT_EQ(loaded.warnings.size(), 2u);
    EXPECT_EQ(loaded.warnings[1], "AIS links: Không giữ lại được bản sao của tệp bị từ chối " + path +
                                      ".rejected: Is a directory (os error 21)");
}

TEST(LoadLinksConfig, WarningsGoToStandardError) {
    TempDir dir;
    const std::string path = dir.file("ais-links.json");
    // An unterminated object is refused by the reader, at column 1.
    write_file(path, "{");
    ::testing::internal::CaptureStderr();
    // load_links_config returns only the config, so the warnings can be seen only on standard
    // error.
    const LinksConfig config = load_links_config(path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(config, links_config_default());
    EXPECT_EQ(err, "AIS links: Tệp cấu hình " + path + " bị hỏng: EOF while parsing an object at line 1 column 1\n" +
                       "AIS links: Đã giữ lại bản sao của tệp bị từ chối: " + path + ".rejected\n");
}

}  // namespace
}  // namespace sondrel::links
