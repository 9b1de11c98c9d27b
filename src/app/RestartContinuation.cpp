/*
 * Arranges for the installer to continue after a restart. It writes the continuation command under
 * the application title in the current user's RunOnce key, then installs an autostart for the
 * runner that executes it. The runner is the executable beside the installer when there is one,
 * otherwise the bare name resolved through PATH.
 */
#include "app/RestartContinuation.h"

#include <unistd.h>

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"

namespace zavro::app {

namespace {

using namespace zavro::platform;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement containing the searched text is
    // not replaced again: replacing "a" with "aa" in "a" yields "aa" rather than looping.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// zavro-runonce ships beside the installer; a system-wide one is found through PATH.
std::string RunOnceRunnerPath(const std::string& programPath) {
    // "/opt/x/setup" yields "/opt/x/zavro-runonce" when that file is executable. A path without a
    // slash, or a runner that is not executable, falls back to the name alone.
    const size_t slash = programPath.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string beside = programPath.substr(0, slash + 1) + "zavro-runonce";
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    return "zavro-runonce";
}

}  // namespace

std::string BuildContinuationCommand(const std::string& programPath, bool updateMode) {
    std::string command = programPath;
    if (updateMode) {
        // The two-word old name is tried first so that it is replaced as a whole; only a path
        // without it has the single word replaced.
        if (command.find("Caldorn Software") != std::string::npos) {
            ReplaceAll(command, "Caldorn Software", "Ostrel Software");
        } else {
            ReplaceAll(command, "Caldorn", "Ostrel Software");
        }
    }
    command += " /Finish";
    if (updateMode) command += " /u";
    return command;
}

bool WriteRestartContinuation(const std::string& programPath, bool updateMode, const std::string& title) {
    RegistryKey key;
    // The value is written before the autostart, and a failure in either step returns false.
    if (RegistryKey::Create(RegistryHive::CurrentUser, kRunOnceKeyPath, key) != ERROR_SUCCESS) return false;
    if (key.SetString(title, BuildContinuationCommand(programPath, updateMode)) != ERROR_SUCCESS)
        return false;
    return InstallRunOnceAutostart(RunOnceRunnerPath(programPath)) == ERROR_SUCCESS;
}

}  // namespace zavro::app
