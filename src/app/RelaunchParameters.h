#pragma once
// What an elevated copy of the installer is started with: the application's settings as options,
// so the copy continues with what this process was given.

#include <string>
#include <vector>

class CInstallZAVROApp;

namespace zavro::app {

struct RelaunchRequest {
    std::vector<std::string> arguments;  // each value an argument of its own, never split again
    std::string input;                   // the copy's standard input: the proxy password line, if any
};

// extra, then "/PAGE n", "/NL", "/U", "/Q /I folder" (unattended), the proxy options (only when a
// proxy server was given; user, port and scheme each only when not empty), "/SVEN vendor" and
// "/SVER version" (each when not empty). A proxy password never goes on a command line, where
// every user can read it: "/PROXYPASSWORD -" stands for it, and it follows as the first line of
// the copy's standard input.
RelaunchRequest BuildRelaunchRequest(const CInstallZAVROApp& app, const std::vector<std::string>& extra);

}  // namespace zavro::app
