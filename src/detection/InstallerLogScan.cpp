#include "detection/InstallerLogScan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "detection/InstalledProgram.h"
#include "detection/TextLineReader.h"
#include "log/ClientLog.h"
#include "platform/KnownFolders.h"
#include "platform/PrivateTempFolder.h"
#include "platform/SharedFolder.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"

namespace {

// The package's file name: after the last separator (either kind, as a path may come from a
// command line written for the other system).
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The product installer runs as root and writes its log where TEMP says. Only a log nobody else
// can have put at that name (or changed) is read back; a missing one needs no word in the log.
bool MayRead(const std::string& logPath) {
    std::string why;
    if (zavro::platform::IsPrivateFile(logPath, &why)) return true;
    struct stat st {};
    if (::lstat(logPath.c_str(), &st) == 0)
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "InstallerLogScan", "The installer log is not read: %s.",
                  why.c_str());
    return false;
}

}  // namespace

std::string InstallerLogFolder() {
    using namespace zavro::platform;
    const std::string temp = KnownFolderPath(KnownFolder::Temp).value_or(std::string());
    if (::geteuid() != 0 || !OthersCanWriteIn(temp)) return temp;
    // A fixed name in a shared folder is anyone's to take first; root's log also outlives a restart.
    const std::string own = SandboxRoot() + "/var/log/zavro";
    MakeRootOnlyFolder(own);
    return own;
}

std::string InstallerLogPath(const std::string& packagePath, int32_t newProductCode) {
    const std::string name = FileName(packagePath);
    const size_t dot = name.find('.');
    const size_t tested = dot == std::string::npos ? 0 : dot + 1;
    const bool otherName = tested < name.size() && name[tested] == '4';
    return InstallerLogFolder() + "/" +
           (otherName                            ? "CaldornZAVROInstaller.log"
            : newProductCode == kProductCodeFull ? "OstrelZAVROGildmarkInstaller.log"
                                                 : "OstrelZAVROInstaller.log");
}

bool FindFailureLine(const std::string& logPath, const std::string& marker, std::string& out) {
    // A marker that could not be loaded would match every line.
    if (marker.empty() || !MayRead(logPath)) return false;
    TextLineReader reader(logPath);
    if (!reader.IsOpen()) return false;
    std::array<std::string, 3> before;  // [0] the line just before, [2] three lines before
    std::string line;
    while (reader.Next(line)) {
        if (line.find(marker) != std::string::npos) {
            if (before[0].find("Error") != std::string::npos) {
                out = before[0];
            } else if (before[1].find("Error") != std::string::npos) {
                out = before[1];
            } else {
                out = before[2];
            }
            return true;
        }
        before[2] = std::move(before[1]);
        before[1] = std::move(before[0]);
        before[0] = line;
    }
    return false;
}

bool FindInstallerLogFailure(const std::string& packagePath, int32_t newProductCode, uint16_t language,
                             std::string& out) {
    std::string marker;
    if (!LoadStringForLanguage(language, IDS_INSTALLER_FAILURE_MARKER, marker)) {
        MfcHelper::LoadStringSafely(IDS_INSTALLER_FAILURE_MARKER, marker);
    }
    return FindFailureLine(InstallerLogPath(packagePath, newProductCode), marker, out);
}

uint32_t FullInstallerExitCode(uint32_t status, const std::string& logPath) {
    static constexpr std::string_view kReturning = "MainEngineThread is returning ";
    if (!MayRead(logPath)) return status;
    TextLineReader reader(logPath);
    if (!reader.IsOpen()) return status;
    std::optional<uint32_t> last;
    std::string line;
    while (reader.Next(line)) {
        const size_t at = line.find(kReturning);
        if (at == std::string::npos) continue;
        const char* first = line.data() + at + kReturning.size();
        const char* end = line.data() + line.size();
        uint32_t code = 0;
        const auto [next, error] = std::from_chars(first, end, code);
        last = (error == std::errc() && next == end) ? std::optional<uint32_t>(code) : std::nullopt;
    }
    if (last && (*last & 0xFFu) == status) return *last;
    return status;
}
