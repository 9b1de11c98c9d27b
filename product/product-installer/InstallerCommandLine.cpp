/*
 * Turns the setup program's arguments into an InstallerCommandLine. ParseInstallerCommandLine
 * handles the help, uninstall, purge and silent flags itself. It hands the text after each -v to
 * ParseInstallerOptions, which splits it like a Windows command line and takes /options and
 * PROPERTY=value pairs. Several -v arguments add to the same result. Checks on the whole line run
 * after the loop.
 */
#include "InstallerCommandLine.h"

#include <algorithm>
#include <cctype>

#include "platform/Process.h"

namespace zavro::product {

namespace {

std::string Upper(std::string text) {
    // Each char goes through unsigned char because std::toupper is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool IsPropertyName(const std::string& name) {
    // A name is letters, digits, underscores and dots, not starting with a digit; an empty name is
    // refused.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

// /q, /qn, /qb, /qr, /qf (with + or - after n and b), /quiet and /passive: no questions asked.
bool IsQuietLevel(const std::string& name) {
    static const char* const kLevels[] = {"Q",   "QN",  "QB",  "QR",    "QF",     "QN+",
                                          "QN-", "QB+", "QB-", "QUIET", "PASSIVE"};
    // Compared after Upper, so /qn, /QN and -qn all match; only the listed spellings count, so
    // /qn+ matches but /qr+ does not.
    return std::find(std::begin(kLevels), std::end(kLevels), name) != std::end(kLevels);
}

bool ParseInstallerOptions(const std::string& text, InstallerCommandLine& line, std::string& error) {
    for (const std::string& option : SplitWindowsCommandLine(text)) {
        // Options are tested before '=', so /NAME=value is an unknown option, not a property.
        if (!option.empty() && (option[0] == '/' || option[0] == '-')) {
            const std::string name = Upper(option.substr(1));
            if (name == "NORESTART") {
                line.noRestart = true;
            } else if (IsQuietLevel(name)) {
                line.silent = true;
            } else {
                error = "unknown installer option " + option;
                return false;
            }
            continue;
        }
        const auto eq = option.find('=');
        // Without '=' the name stays empty and is refused below. Only the name is uppercased:
        // installdir=/x=y sets INSTALLDIR to "/x=y", keeping the value's case and later '='.
        const std::string name = eq == std::string::npos ? std::string() : Upper(option.substr(0, eq));
        if (!IsPropertyName(name)) {
            error = "expected PROPERTY=value or an option after -v, not: " + option;
            return false;
        }
        // A repeated property replaces the earlier value.
        line.properties[name] = option.substr(eq + 1);
    }
    return true;
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& text) {
    // The options are the arguments of a command line: a leading blank leaves its program empty.
    std::vector<std::string> args = platform::SplitCommandLine(" " + text);
    // Dropping the first element removes the empty program name, leaving only the options.
    if (!args.empty()) args.erase(args.begin());
    return args;
}

bool ParseInstallerCommandLine(const std::vector<std::string>& args, InstallerCommandLine& line,
                               std::string& error) {
    bool sawUninstall = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string upper = Upper(arg);
        // Help wins as soon as it is reached: "--help --bogus" succeeds, but "--bogus --help"
        // fails on --bogus first.
        if (arg == "--help" || arg == "-h" || arg == "/?" || upper == "/H") {
            line.action = InstallerAction::Help;
            return true;
        }
        // --uninstall and --purge match only in lower case, unlike -s, -v and /h.
        if (arg == "--uninstall") {
            sawUninstall = true;
        } else if (arg == "--purge") {
            line.purge = true;
        } else if (upper == "-S" || upper == "/S") {
            line.silent = true;
        } else if (upper.rfind("-V", 0) == 0 || upper.rfind("/V", 0) == 0) {
            // -v"..." arrives as one argument; "-v" "..." (a blank after -v) is taken as well.
            std::string text = arg.substr(2);
            // Any argument beginning with -v or /v in either case gets here with two characters
            // cut: -v/qn gives "/qn". Only a bare -v takes the next argument, which the loop then
            // skips.
            if (text.empty()) {
                if (i + 1 == args.size()) {
                    error = "-v needs the installer options right after it";
                    return false;
                }
                text = args[++i];
            }
            if (!ParseInstallerOptions(text, line, error)) return false;
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    // Checked after the loop, so --purge may come before --uninstall.
    if (line.purge && !sawUninstall) {
        error = "--purge goes with --uninstall";
        return false;
    }
    if (sawUninstall) {
        // Only properties are refused; quiet levels and /norestart given with -v still pass.
        if (!line.properties.empty()) {
            error = "--uninstall takes no installer properties";
            return false;
        }
        line.action = InstallerAction::Uninstall;
    }
    return true;
}

// The listed exit codes exceed 255, so the text also gives what a shell sees: 3010, 1603 and 1618
// modulo 256 are 194, 67 and 82.
const char* const kInstallerUsage =
    R"(ZAVROSetup: installs the ZAVRO product (the package the setup program downloads and runs).

USAGE
  ZAVROSetup [-s] [-v"INSTALLDIR=\"FOLDER\" /qn /norestart"]
  ZAVROSetup --uninstall [--purge]
  ZAVROSetup --help

OPTIONS
  -s
      Silent: print nothing; the log tells what happened.
  -v"OPTIONS"
      Installer options, split like a Windows command line (quote a value with \"):
        INSTALLDIR="FOLDER"   where the product goes (default: /opt/Ostrel Software/ZAVRO)
        /qn                   no progress output (also /q, /qb, /quiet, /passive)
        /norestart            never restart the machine (this installer never does)
  --uninstall
      Stops the product service and removes the product's files and registrations. The
      configuration folder stays for a later installation unless --purge is given.
  --help
      Shows this text.

WHAT IT DOES
  Installs the product service (tqamd) with its systemd unit and bus policy, the command-line
  client (tqam), the user interface (tqamui), the definitions engine (libtqte.so) and the
  incompatibility library with its data file (Definitions/), registers the product in the
  installer database, the Uninstall list and HKLM\Software\VODUZad, and starts the service.
  Everything is unpacked into a staging folder first and moved into place at the end; a failure
  undoes every step, leaving the machine as it was. An upgrade replaces the product's files,
  keeps the files the product made itself (threat definitions) and the configuration folder.
  The package may carry only plain files and folders: a link, a device node or other special
  file, or a set-user-ID or set-group-ID file in it makes the installation fail.
  With ZAVRO_ROOT set, every path lies in that sandbox: a folder outside it is taken as a path
  below it, and the service is started on the bus ZAVRO_SERVICE_BUS names (not at all without).

LOG
  $TEMP/OstrelZAVROInstaller.log (TEMP, else TMPDIR, else /tmp), replaced on every run. Run as
  root where other users can write there (/tmp), /var/log/zavro/OstrelZAVROInstaller.log instead.
  A link or another user's file at the log's name is left alone, and no log is written. A failure
  is an "Error" line followed by "Return value 3.".

EXIT STATUS
  0       installed (or removed)
  3010    installed; the machine needs a restart to finish (the operating system passes on the
          low byte of the status, 194; the log's last lines give the full code)
  1603    the installation failed and was undone (low byte 67); the reason is in the log
  1618    another installation or removal is in progress (low byte 82)
  2       bad command line
)";

}  // namespace zavro::product
