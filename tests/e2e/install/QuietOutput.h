#pragma once
// What zavro-setup /Q writes: its stage lines, its final lines and the exit statuses a shell sees.

#include <string>
#include <vector>

namespace zavro::test {

inline const std::vector<std::string> kInstallStages{
    "Downloading software...",        "Installing software...", "Downloading threat definitions...",
    "Applying threat definitions...", "Scanning processes...",
};
inline constexpr const char* kInstalled = "ZAVRO was installed. (exit status 0)";
inline constexpr const char* kInstalledRestart =
    "ZAVRO was installed. Restart the computer to finish the installation. (exit status 3010)";
inline constexpr const char* kUpToDate = "ZAVRO is up to date; there was nothing to install. (exit status 0)";
inline constexpr const char* kNewerInstalled =
    "A newer version of ZAVRO is installed; nothing was changed. (exit status 1638)";
inline constexpr const char* kFailedPrefix = "The installation failed: ";
inline constexpr const char* kFailedSuffix = " (exit status 1603)";
// The line before the final one of a failed run.
inline constexpr const char* kLogLinePrefix = "The log of this installation: ";
// The low byte of the installer's codes: what the process's exit status can carry.
inline constexpr int kStatusRestart = 3010 & 0xFF;
inline constexpr int kStatusFailed = 1603 & 0xFF;
inline constexpr int kStatusDowngrade = 1638 & 0xFF;

inline std::vector<std::string> WithFinal(std::vector<std::string> stages, const std::string& final) {
    stages.push_back(final);
    return stages;
}

}  // namespace zavro::test
