/*
 * Removes an installed product while holding the installer's instance lock. It reads the install
 * folder from the registration, stops the service, deletes the unit and bus-policy files, lets
 * systemd forget the unit, unregisters the product and deletes the install tree; with purge it
 * deletes the configuration folder too. Each step runs even when an earlier one failed: a failure
 * only turns the final message into a partial removal and the exit status into 1.
 */
#include "Uninstallation.h"

#include <filesystem>
#include <iostream>

#include "FileTransaction.h"
#include "Installation.h"
#include "ProductLayout.h"
#include "ProductRegistration.h"
#include "ServiceControl.h"
#include "platform/ErrorCodes.h"
#include "platform/InstanceLock.h"

namespace zavro::product {

namespace fs = std::filesystem;

int RunUninstallation(bool purge) {
    uint32_t lockError = 0;
    const auto lock = platform::InstanceLock::Acquire(kInstallerLockName, &lockError);
    // A lock that another run holds gets its own message; any other failure to take it gets a
    // general one.
    if (!lock) {
        std::cerr << (lockError == platform::ERROR_ALREADY_EXISTS
                          ? "Another installation or removal of ZAVRO is in progress; try again when it has "
                            "ended.\n"
                          : "The installer's lock cannot be taken.\n");
        return 1;
    }
    const std::string installDir = RegisteredInstallDir();
    if (installDir.empty()) {
        std::cerr << "ZAVRO is not installed (HKLM\\" << kVoduzadKey << " has no INSTALLDIR).\n";
        return 1;
    }
    const ProductLayout layout = MakeProductLayout(installDir);
    std::cout << "Removing ZAVRO from " << installDir << "\n";
    bool ok = true;
    std::string error;
    ServiceControl service(layout, [](const std::string& line) { std::cout << line << "\n"; });
    if (!service.Remove(error)) {
        std::cerr << "The service could not be stopped: " << error << "\n";
        ok = false;
    }
    std::error_code ec;
    // fs::remove returns false without an error for a file that is already gone, so only a real
    // error counts as a failure.
    for (const std::string& file : {layout.serviceUnit, layout.busPolicy}) {
        if (fs::remove(file, ec)) std::cout << "Removed " << file << "\n";
        if (ec) {
            std::cerr << "Cannot remove " << file << ": " << ec.message() << "\n";
            ok = false;
        }
    }
    // This runs after the unit file is deleted, so systemd no longer finds it on disk when it
    // reloads.
    service.ForgetUnit();
    if (!UnregisterProduct(error)) {
        std::cerr << error << "\n";
        ok = false;
    }
    if (!RemoveTree(installDir, error)) {
        std::cerr << error << "\n";
        ok = false;
    }
    // The maker's folder goes too when nothing else of the maker is left in it.
    fs::remove(fs::path(installDir).parent_path(), ec);
    // The parent folder is removed only when it is empty. Its error is ignored, and ec is reused
    // for it.
    if (purge) {
        if (!RemoveTree(layout.configFolder, error)) {
            std::cerr << error << "\n";
            ok = false;
        } else {
            std::cout << "Removed the configuration folder " << layout.configFolder << "\n";
        }
    } else {
        std::cout << "The configuration folder " << layout.configFolder << " stays (--purge removes it).\n";
    }
    std::cout << (ok ? "ZAVRO has been removed.\n" : "ZAVRO was removed only in part.\n");
    return ok ? 0 : 1;
}

}  // namespace zavro::product
