#pragma once
// One installation, all or nothing: check the package, stage its files, stop an older service,
// move the files into place, register the product, start the service, and make it final. A
// failing step undoes every earlier one, in reverse order.

#include <string>

#include "InstallerCommandLine.h"

namespace zavro::product {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRestartRequired = 3010;
inline constexpr int kExitInstallFailure = 1603;
inline constexpr int kExitAlreadyRunning = 1618;

// One installation or removal at a time: both hold this lock while they change the machine.
inline constexpr const char* kInstallerLockName = "Global\\ZAVROProductInstaller";

// Installs the product carried by the package file at packagePath (this running program).
// Tests choose an outcome with ZAVRO_PRODUCT_OUTCOME: "restart" (exit 3010 after a complete
// installation), "fail" (fail at the very end, so that everything is undone) or "fail:<Action>"
// (fail at the end of that step, e.g. fail:InstallFiles). It is a test switch
// (platform/TestSwitches.h): outside a sandbox it changes nothing.
int RunInstallation(const InstallerCommandLine& commandLine, const std::string& packagePath);

}  // namespace zavro::product
