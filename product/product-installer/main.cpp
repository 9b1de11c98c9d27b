// The ZAVRO product package: this program with the product appended (PackageFormat.h). Run by
// the setup program as  ZAVROSetup -s -v"INSTALLDIR=\"FOLDER\" /qn /norestart".

#include <QCoreApplication>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Installation.h"
#include "InstallerCommandLine.h"
#include "Uninstallation.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessUmask.h"

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    using namespace zavro::product;
    const std::vector<std::string> args(argv + 1, argv + argc);
    InstallerCommandLine commandLine;
    std::string error;
    if (!ParseInstallerCommandLine(args, commandLine, error)) {
        std::cerr << "ZAVROSetup: " << error << "\nZAVROSetup --help tells more.\n";
        return 2;
    }
    if (commandLine.action == InstallerAction::Help) {
        std::cout << kInstallerUsage;
        return 0;
    }
    // The service's bus is watched through Qt D-Bus, which wants an application object.
    QCoreApplication app(argc, argv);
    const bool uninstall = commandLine.action == InstallerAction::Uninstall;
    try {
        if (uninstall) return RunUninstallation(commandLine.purge);
        const std::string self = zavro::platform::ProgramPath();
        return RunInstallation(commandLine, self.empty() ? std::string(argv[0]) : self);
    } catch (const std::exception& e) {
        // The steps catch their own failures; this is the last resort for what lies between them.
        std::cerr << "ZAVROSetup: Error: " << e.what() << "\n";
        return uninstall ? 1 : kExitInstallFailure;
    }
}
