#pragma once
// The command line an elevated copy of the installer is started with: the application's settings
// as options, so the copy continues with what this process was given.

#include <string>

class CInstallZAVROApp;

namespace zavro::app {

// extra, then " /PAGE n", " /NL", " /U", the proxy options (only when a proxy server was given;
// user, password, port and scheme each only when not empty), " /SVEN vendor" and " /SVER version"
// (each when not empty). Values are written without quotes.
std::string BuildRelaunchParameters(const CInstallZAVROApp& app, const std::string& extra);

}  // namespace zavro::app
