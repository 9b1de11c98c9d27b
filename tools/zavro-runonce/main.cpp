// zavro-runonce: started at logon by its XDG autostart entry, runs each program of the user's
// RunOnce key once, and removes the autostart entry when none is left.

#include <iostream>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/ProcessUmask.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"

namespace {

using namespace zavro::platform;

constexpr const char* kUsage =
    "Usage: zavro-runonce [--list | --help]\n"
    "  (no option)  runs each program registered under HKCU\\Software\\Microsoft\\Windows\\\n"
    "               CurrentVersion\\RunOnce once: the value is deleted, then its command line\n"
    "               started. When no value is left, the autostart entry that runs this tool at\n"
    "               logon is removed.\n"
    "  --list       prints the pending values without running them.\n"
    "Works inside ZAVRO_ROOT when it is set. Run by root for a user who started it through\n"
    "sudo or pkexec, it runs that user's programs, as that user. Exit codes: 0 every program\n"
    "started (or none was pending), 1 a program could not be started (the reason on standard\n"
    "error), 2 bad usage.\n";

int List() {
    RegistryKey key;
    // A RunOnce key that cannot be opened counts as nothing pending: nothing is printed and the
    // exit code is 0.
    if (RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKeyPath, key) != ERROR_SUCCESS) return 0;
    std::string name;
    RegistryValue value;
    // Listing stops at the first result that is not success, whether that is the end or an error.
    for (uint32_t i = 0; key.EnumValue(i, name, value) == ERROR_SUCCESS; ++i) {
        std::cout << name << "\t" << value.AsString() << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    const std::string option = argc > 1 ? argv[1] : "";
    // At most one argument is accepted. "--list x" reports "x" as unexpected, while "--foo"
    // reports itself.
    if (argc > 2 || (argc == 2 && option != "--list" && option != "--help" && option != "-h")) {
        std::cerr << "zavro-runonce: unexpected argument '" << (argc > 2 ? argv[2] : argv[1]) << "'\n"
                  << kUsage;
        return 2;
    }
    if (option == "--help" || option == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (option == "--list") return List();
    const RunOnceResult result =
        RunPendingRunOnce([](const std::string& name, const std::string& commandLine, uint32_t error) {
            if (error == ERROR_SUCCESS) {
                std::cout << "Started " << name << ": " << commandLine << "\n";
            } else {
                std::cerr << "zavro-runonce: cannot start " << name << " (" << commandLine
                          << "): " << RegistryErrorText(error) << "\n";
            }
        });
    // Exits with 1 when any program failed, even if others started.
    return result.failed == 0 ? 0 : 1;
}
