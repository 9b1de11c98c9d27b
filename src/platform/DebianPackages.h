#pragma once
// The Debian package database as dpkg keeps it: which packages are installed on the machine, read
// from dpkg's status file ($ZAVRO_ROOT/var/lib/dpkg/status inside a sandbox).
//
// The file is read as untrusted text: RFC 822-style stanzas separated by blank lines, a field per
// line ("Name: value", names compared without regard to case), continuation lines beginning with a
// blank or tab that belong to the field above them and never start a field of their own. Only the
// first bytes of an overlong line and of an overlong file are looked at, so neither can exhaust
// memory or time.

#include <set>
#include <string>
#include <string_view>

namespace zavro::platform {

// A package counts as installed when the last word of its "Status" ("want flag state") is a state in
// which its files are on the machine and configured: "installed", or waiting only for triggers.
// Packages removed with their configuration left ("deinstall ok config-files"), half installed or
// merely unpacked do not count. A stanza whose Package or Status is missing, repeated or not a valid
// value counts for nothing.
class DpkgStatusParser {
public:
    // One line without its line break (a trailing CR is ignored).
    void Line(std::string_view line);
    // The end of the text: closes the last stanza.
    void End();

    const std::set<std::string>& Installed() const { return m_installed; }

private:
    void CloseStanza();

    std::set<std::string> m_installed;
    std::string m_package;
    std::string m_status;
    int m_packageFields = 0;
    int m_statusFields = 0;
    bool m_malformed = false;
};

// The installed packages of a status text.
std::set<std::string> InstalledPackagesInStatus(std::string_view text);

// dpkg's status file on this machine (in the sandbox when there is one).
std::string DpkgStatusPath();

// Far beyond what dpkg writes (a line of a few kilobytes, a file of a few megabytes).
inline constexpr size_t kDpkgLineBytes = 64 * 1024;
inline constexpr size_t kDpkgStatusBytes = 256 * 1024 * 1024;

// The installed packages the status file at path names; empty when it cannot be read or is not a
// regular file. A line is looked at up to kDpkgLineBytes bytes, the file up to kDpkgStatusBytes.
std::set<std::string> InstalledDebianPackages(const std::string& path = DpkgStatusPath());

}  // namespace zavro::platform
