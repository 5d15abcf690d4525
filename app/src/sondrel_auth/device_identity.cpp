/*
 * Reads this computer's display name and system name from small files of shell-style assignments.
 * read_bounded loads at most 64 KiB of a file, assignment_value walks its lines for one key, and
 * shell_word undoes the quoting of the value. read_device_identity tries the pretty host name,
 * then the host name source, then a fixed name, and takes the system from the first readable
 * os-release file. device_identity does this once per process through a function-local static.
 */
#include "sondrel_auth/device_identity.hpp"

#include <unistd.h>

#include <climits>
#include <fstream>

#include "sondrel_auth/session.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

// Both files are a few lines long; anything past this is not read.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::optional<std::string> read_bounded(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(kMaxFileBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with eof and failbit set, which is expected;
    // only badbit counts as a read error.
    if (file.bad()) return std::nullopt;
    // The buffer shrinks to the bytes actually read, so a file longer than 64 KiB is cut at that
    // size without notice.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One shell word: double quotes keep everything but `\` before `$`, `` ` ``,
// `"`, `\` and a newline; single quotes keep everything; outside quotes a
// backslash takes the next character as it is. Stops at unquoted blank.
std::string shell_word(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    // Text after the first unquoted blank is ignored: the value `a b` gives "a".
    while (i < text.size() && !is_blank(text[i])) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Inside double quotes, a backslash before any other character is kept along with
                // it: `"a\b"` gives `a\b`.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    if (next == '$' || next == '`' || next == '"' || next == '\\' || next == '\n') {
                        out += next;
                        ++i;
                        continue;
                    }
                }
                out += text[i];
            }
            // An unclosed quote leaves i one past the end, which the loop test still stops on.
            ++i;  // the closing quote
        } else if (c == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i) out += text[i];
            ++i;
        } else if (c == '\\' && i + 1 < text.size()) {
            out += text[i + 1];
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<std::string> file_value(const std::string& path, std::string_view key) {
    std::optional<std::string> text = read_bounded(path);
    if (!text) return std::nullopt;
    return assignment_value(*text, key);
}

}  // namespace

std::optional<std::string> assignment_value(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; npos then takes the rest of the text and empties what
        // is left.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (is_blank(line.front()) || line.front() == '\r')) line.remove_prefix(1);
        while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        // The key must equal the whole text before the first "=", so `PRETTY_NAME = x` with a
        // blank before "=" does not match.
        if (equals == std::string_view::npos || line.substr(0, equals) != key) continue;
        found = utf8_lossy(shell_word(line.substr(equals + 1)));
    }
    return found;
}

std::optional<std::string> DeviceIdentitySources::system_host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if
    // gethostname truncates it without a NUL.
    if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return utf8_lossy(name);
}

DeviceIdentity read_device_identity(const DeviceIdentitySources& sources) {
    DeviceIdentity identity;
    std::optional<std::string> name;
    if (auto pretty = file_value(sources.machine_info, "PRETTY_HOSTNAME")) name = clean_device_text(*pretty);
    if (!name && sources.host_name) {
        if (auto host = sources.host_name()) name = clean_device_text(*host);
    }
    identity.device_name = name ? std::move(*name) : "Sondrel Desktop";

    std::optional<std::string> system;
    for (const std::string& path : sources.os_release) {
        std::optional<std::string> text = read_bounded(path);
        if (!text) continue;
        if (auto pretty = assignment_value(*text, "PRETTY_NAME")) system = clean_device_text(*pretty);
        // The loop stops after the first file that can be read, even one without PRETTY_NAME, so
        // the system is then "Linux" and later files are not tried.
        break;
    }
    identity.device_os = system ? std::move(*system) : "Linux";
    return identity;
}

const DeviceIdentity& device_identity() {
    static const DeviceIdentity identity = read_device_identity(DeviceIdentitySources{});
    return identity;
}

}  // namespace sondrel
