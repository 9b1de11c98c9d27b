/*
 * Decides from ZAVRO_ROOT and the effective user whether environment test switches and a private
 * bus address may be taken.
 */
#include "platform/TestSwitches.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/KnownFolders.h"
#include "platform/TrustedPath.h"

namespace zavro::platform {

bool TestSwitchesAllowed() {
    if (SandboxRoot().empty()) return false;
    // Outside a sandbox, never; a non-root process, in any sandbox; root, only when
    // SandboxFitForRoot holds.
    return ::geteuid() != 0 || SandboxFitForRoot();
}

bool SandboxFitForRoot() {
    const std::string root = SandboxRoot();
    if (root.empty()) return false;
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The folders above count too: whoever may rename one could put a folder of theirs in its place.
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && IsTrustedByRoot(root);
}

std::optional<std::string> TestSwitch(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset.
    if (!value || !*value || !TestSwitchesAllowed()) return std::nullopt;
    return std::string(value);
}

std::string ServiceBusAddress() {
    const char* address = std::getenv("ZAVRO_SERVICE_BUS");
    // A non-root process takes the address whether or not there is a sandbox; root gets empty,
    // meaning the system bus, unless switches are allowed.
    if (!address || (::geteuid() == 0 && !TestSwitchesAllowed())) return {};
    return address;
}

}  // namespace zavro::platform
