#include "install/DownloadFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "log/ClientLog.h"
#include "platform/EnvironmentStrings.h"
#include "platform/ErrorCodes.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr uint32_t kMaxPathChars = 260;

}  // namespace

bool ResolveEnvironmentAbrev(const std::string& source, std::string& out) {
    constexpr const char* kContext = "CInstallSteps::ResolveEnvironmentAbrev";
    out.clear();
    std::string upper = source;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string expanded;
    const uint32_t needed = zavro::platform::ExpandEnvironmentStrings(upper, expanded, kMaxPathChars);
    if (needed == 0) {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, kContext,
                       "Failed to expand environment strings <%s>", source.c_str());
        return false;
    }
    if (needed > kMaxPathChars) {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, kContext,
                       "Source string <%s> is too big when expanded <%d>", source.c_str(),
                       static_cast<int>(kMaxPathChars));
        return false;
    }
    out = expanded;
    ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_VERBOSE, kSystem, kContext,
                   "Source string <%s> expanded to <%s>", upper.c_str(), out.c_str());
    return true;
}

std::string GetDownloadFolder() {
    std::string temp;
    const bool resolved = ResolveEnvironmentAbrev("%TEMP%", temp);
    if (resolved && temp == "%TEMP%") {
        // TEMP is not set everywhere here; the platform's temporary folder is the same place.
        temp = zavro::platform::KnownFolderPath(zavro::platform::KnownFolder::Temp).value_or("");
    }
    return temp + "/Downloads";
}

bool EnsureDirectory(std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        zavro::platform::SetLastError(zavro::platform::ERROR_FILE_EXISTS);
        return false;
    }
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !EnsureDirectory(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    zavro::platform::SetLastError(zavro::platform::ErrorFromErrno(errno));
    return false;
}
