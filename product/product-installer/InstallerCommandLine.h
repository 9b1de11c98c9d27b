#pragma once
// The installer's command line, as the setup program writes it:
//   ZAVROSetup -s -v"INSTALLDIR=\"/opt/Ostrel Software/ZAVRO\" /qn /norestart"
// -s asks for a silent run; the text after -v carries installer options (PROPERTY=value,
// /qn, /norestart), split with the same quoting rules as a Windows command line. Operators add
// --uninstall [--purge] and --help.

#include <map>
#include <string>
#include <vector>

namespace zavro::product {

// Splits the installer options after -v into arguments with the Windows rules (platform/Process.h).
std::vector<std::string> SplitWindowsCommandLine(const std::string& text);

enum class InstallerAction { Install, Uninstall, Help };

struct InstallerCommandLine {
    InstallerAction action = InstallerAction::Install;
    bool silent = false;     // -s or /q...: no progress on standard output
    bool noRestart = false;  // /norestart (the machine is never restarted by this program anyway)
    bool purge = false;      // with --uninstall: also remove the configuration folder
    // Installer properties given after -v, names in upper case (INSTALLDIR, ...).
    std::map<std::string, std::string> properties;
};

// False with error set for a bad command line (exit status 2).
bool ParseInstallerCommandLine(const std::vector<std::string>& args, InstallerCommandLine& line,
                               std::string& error);

extern const char* const kInstallerUsage;

}  // namespace zavro::product
