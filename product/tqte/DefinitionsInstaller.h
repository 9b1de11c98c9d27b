#pragma once
// Applies definitions packages to the Definitions folder: every package in order into a staging
// folder beside it, then one atomic switch. A failure leaves the installed definitions as they
// were; concurrent callers (the product service, the update client) take turns on a lock file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zavro::tqte {

struct ApplyError {
    int32_t code = 0;  // TQCS_ERROR_DEFINITIONS_CORRUPT or TQCS_ERROR_COPY_FAILED
    std::string text;
};

// Told the packages applied so far and the total; false asks to stop.
using ApplyProgress = std::function<bool(int32_t completed, int32_t total)>;

class DefinitionsInstaller {
public:
    explicit DefinitionsInstaller(std::string definitionsFolder);

    // Applies the packages. A stop asked for by progress ends the work after the package in
    // hand; the packages applied until then are installed (each leaves a complete version).
    bool Apply(const std::vector<std::string>& packages, const ApplyProgress& progress, ApplyError& error);

private:
    bool Stage(bool startEmpty, ApplyError& error);
    // Stages the folder's files that the definitions do not list.
    bool CarryOverOtherFiles(ApplyError& error);
    bool ApplyPackage(const std::string& path, ApplyError& error);
    bool Switch(ApplyError& error);

    std::string m_folder;
    std::string m_staging;
    std::string m_previous;
    struct State;
    State* m_state = nullptr;
};

}  // namespace zavro::tqte
