/*
 * Builds the command that reopens the installer on its finish page, and stores it as the current
 * user's run-once entry named by the application title.
 */
#include "wizard/RestartContinuation.h"

#include "platform/Registry.h"
#include "strings/MfcHelper.h"

namespace zavro::wizard {

namespace {

constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr uint32_t IDS_APP_TITLE = 57344;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string RestartContinuationCommand(const std::string& programPath, bool updateMode) {
    std::string command = programPath;
    if (updateMode) {
        // The longer folder name is tried first. Only when it is absent is the shorter name
        // replaced, by the full new name. Outside update mode the path is kept as given.
        if (command.find("Caldorn Software") != std::string::npos) {
            ReplaceAll(command, "Caldorn Software", "Ostrel Software");
        } else if (command.find("Caldorn") != std::string::npos) {
            ReplaceAll(command, "Caldorn", "Ostrel Software");
        }
    }
    // For example, path P in update mode gives "P /Finish /u", and otherwise "P /Finish".
    command += " /Finish";
    if (updateMode) command += " /u";
    return command;
}

bool WriteRestartContinuation(const std::string& programPath, bool updateMode) {
    using namespace zavro::platform;
    RegistryKey key;
    // Create returns 0 on success; any other result means nothing is written.
    if (RegistryKey::Create(RegistryHive::CurrentUser, kRunOnceKey, key) != 0) return false;
    std::string title;
    MfcHelper::LoadStringSafely(IDS_APP_TITLE, title);
    return key.SetString(title, RestartContinuationCommand(programPath, updateMode)) == 0;
}

}  // namespace zavro::wizard
