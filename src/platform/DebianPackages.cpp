/*
 * Reads dpkg's status text line by line into DpkgStatusParser, which gathers each stanza's Package
 * and Status fields and, at a blank line or End(), keeps the package name when the stanza is well
 * formed and installed. InstalledPackagesInStatus feeds it from memory. InstalledDebianPackages
 * feeds it from a file, capping each line at kDpkgLineBytes and the whole read at
 * kDpkgStatusBytes. The parser's state is per stanza, so End() must follow the last Line() call.
 */
#include "platform/DebianPackages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "platform/KnownFolders.h"

namespace zavro::platform {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // Example: " ab\t" gives first 1 and last 2, so substr(1, 2) is "ab"; all-blank text yields
    // empty.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Only ASCII letters are folded, by adding 32 to 'A'..'Z'.
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// Debian's rule for package names: lower-case letters, digits, "+", "-" and ".", at least two
// characters, beginning with a letter or digit.
bool IsPackageName(std::string_view name) {
    const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (name.size() < 2 || !alnum(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return alnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    // Each pass trims leading blanks and takes one word; "install ok installed" gives three words.
    while (!(text = Trim(text)).empty()) {
        const size_t end = std::min(text.find_first_of(kBlanks), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// "want flag state": the package's files are there and set up when the state is one of these (dpkg
// treats a package waiting only for triggers as installed too).
bool IsInstalledStatus(std::string_view status) {
    const std::vector<std::string_view> words = Words(status);
    // Anything but exactly three words, such as "install ok", is not installed.
    if (words.size() != 3) return false;
    const std::string_view state = words[2];
    return state == "installed" || state == "triggers-pending" || state == "triggers-awaited";
}

}  // namespace

void DpkgStatusParser::Line(std::string_view line) {
    // Dropping CR first lets a CRLF blank line close the stanza like an LF one.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) {
        CloseStanza();
        return;
    }
    // A continuation belongs to the field above it, whatever it looks like.
    if (line.front() == ' ' || line.front() == '\t' || line.front() == '#') return;
    const size_t colon = line.find(':');
    // An empty field name or a line without a colon voids the whole stanza, not just this line.
    if (colon == std::string_view::npos || colon == 0) {
        m_malformed = true;
        return;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Package")) {
        // Counting lets CloseStanza reject a repeated field; the last value is kept meanwhile.
        ++m_packageFields;
        m_package = value;
    } else if (EqualsIgnoringCase(name, "Status")) {
        ++m_statusFields;
        m_status = value;
    }
}

void DpkgStatusParser::End() {
    CloseStanza();
}

void DpkgStatusParser::CloseStanza() {
    if (!m_malformed && m_packageFields == 1 && m_statusFields == 1 && IsPackageName(m_package) &&
        IsInstalledStatus(m_status)) {
        m_installed.insert(m_package);
    }
    // Resetting means a run of blank lines, or End() after a blank line, closes empty stanzas that
    // add nothing.
    m_package.clear();
    m_status.clear();
    m_packageFields = 0;
    m_statusFields = 0;
    m_malformed = false;
}

std::set<std::string> InstalledPackagesInStatus(std::string_view text) {
    DpkgStatusParser parser;
    while (!text.empty()) {
        // A final line without a newline is still passed on; a trailing newline adds no empty
        // line.
        const size_t end = std::min(text.find('\n'), text.size());
        parser.Line(text.substr(0, end));
        // The min covers the last line, where end equals the size and end + 1 would overrun.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    parser.End();
    return parser.Installed();
}

std::string DpkgStatusPath() {
    return SandboxRoot() + "/var/lib/dpkg/status";
}

std::set<std::string> InstalledDebianPackages(const std::string& path) {
    // Not blocking on open, so a FIFO in the file's place cannot hold the caller up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    DpkgStatusParser parser;
    std::string line;
    bool lineCut = false;
    std::array<char, 64 * 1024> buffer;
    size_t total = 0;
    // Bytes beyond kDpkgStatusBytes are never read; what was parsed up to there still counts.
    while (total < kDpkgStatusBytes) {
        const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), kDpkgStatusBytes - total));
        // An interrupted read is retried; an error or end of file stops reading.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
        std::string_view chunk(buffer.data(), static_cast<size_t>(got));
        while (!chunk.empty()) {
            const size_t newline = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, newline);
            if (!lineCut) {
                // line never grows past kDpkgLineBytes, so room cannot underflow; once a line is
                // cut, its later pieces are skipped until the newline.
                const size_t room = kDpkgLineBytes - line.size();
                line.append(piece.substr(0, room));
                lineCut = piece.size() > room;
            }
            // A piece without a newline waits in line for the next chunk.
            if (newline == std::string_view::npos) break;
            parser.Line(line);
            line.clear();
            lineCut = false;
            chunk.remove_prefix(newline + 1);
        }
    }
    ::close(fd);
    // The file's last line, when it has no newline.
    if (!line.empty()) parser.Line(line);
    parser.End();
    return parser.Installed();
}

}  // namespace zavro::platform
