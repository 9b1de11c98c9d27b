/*
 * Works out where each part of the product goes, and puts every path below the sandbox root when
 * one is set. ResolveInstallDir turns the requested INSTALLDIR into the install folder, and
 * MakeProductLayout builds the other paths from it. SandboxRoot() is asked afresh on each call.
 */
#include "ProductLayout.h"

#include <filesystem>

#include "platform/KnownFolders.h"

namespace zavro::product {

using platform::KnownFolder;
using platform::KnownFolderPath;
using platform::SandboxRoot;

namespace {

// A lone "/" is kept so the root check still sees it; "/opt/x//" becomes "/opt/x".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool InSandbox() {
    return !SandboxRoot().empty();
}

bool ResolveInstallDir(const std::string& requested, std::string& installDir, std::string& error) {
    if (requested.empty()) {
        auto programFiles = KnownFolderPath(KnownFolder::ProgramFiles);
        if (!programFiles) {
            error = "the program folder cannot be determined";
            return false;
        }
        installDir = *programFiles + "/Ostrel Software/ZAVRO";
        return true;
    }
    if (requested[0] != '/') {
        error = "INSTALLDIR must be an absolute folder, not \"" + requested + "\"";
        return false;
    }
    // Normalised first, so "/opt/./a/../b/" becomes "/opt/b" before the sandbox check.
    std::string path = WithoutTrailingSlashes(std::filesystem::path(requested).lexically_normal().string());
    const std::string root = SandboxRoot();
    // Example: with root "/tmp/sb", "/opt/z" becomes "/tmp/sb/opt/z", while "/tmp/sb/opt/z" stays
    // as it is.
    if (!root.empty() && path != root && path.rfind(root + "/", 0) != 0) path = root + path;
    // Refuses the system root and the sandbox root itself.
    if (path == "/" || path == root) {
        error = "INSTALLDIR cannot be the root folder";
        return false;
    }
    installDir = path;
    return true;
}

ProductLayout MakeProductLayout(const std::string& installDir) {
    ProductLayout layout;
    layout.installDir = installDir;
    // With no known common data folder the fallback is var/lib below the sandbox root, which is
    // plain /var/lib without a sandbox.
    layout.configFolder = KnownFolderPath(KnownFolder::CommonAppData).value_or(SandboxRoot() + "/var/lib") +
                          "/Ostrel Software/AntiMalware";
    const std::string root = SandboxRoot();
    layout.serviceUnit = root + "/etc/systemd/system/" + kServiceUnitName;
    layout.busPolicy = root + "/etc/dbus-1/system.d/" + kBusPolicyName;
    layout.servicePidFile = platform::RuntimeFolder() + "/tqamd.pid";
    layout.serviceOutput = platform::RuntimeFolder() + "/tqamd.out";
    return layout;
}

}  // namespace zavro::product
