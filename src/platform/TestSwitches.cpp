#include "platform/TestSwitches.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/KnownFolders.h"

namespace zavro::platform {

bool TestSwitchesAllowed() {
    const std::string root = SandboxRoot();
    if (root.empty()) return false;
    if (::geteuid() != 0) return true;
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> TestSwitch(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || !TestSwitchesAllowed()) return std::nullopt;
    return std::string(value);
}

}  // namespace zavro::platform
