// tqam: the product service's operations from the command line, over the client the installer
// uses (src/service), for support engineers and scripts.

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Commands.h"
#include "Usage.h"
#include "platform/ProcessUmask.h"
#include "service/ServerConnection.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const Arguments& arguments);
};

constexpr Command kCommands[] = {
    {"status", &RunStatus},
    {"get-config", &RunGetConfig},
    {"set-config", &RunSetConfig},
    {"scan", &RunScan},
    {"apply-defs", &RunApplyDefs},
    {"enable-ap", &RunEnableAp},
    {"def-version", &RunDefVersion},
    {"defs-fresh", &RunDefsFresh},
    {"reset-firewall", &RunResetFirewall},
    {"install-folder", &RunInstallFolder},
};

}  // namespace

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    const Arguments arguments(argv + 2, argv + argc);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
            (i == 1 && std::strcmp(argv[i], "help") == 0)) {
            PrintHelp();
            return 0;
        }
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        QCoreApplication application(argc, argv);
        // Connects now when the service runs; every operation synchronises again.
        auto connection = std::make_unique<CServerConnectionInstance>();
        return command.run(arguments);
    }
    std::fprintf(stderr, "tqam: unknown command \"%s\"\n", argv[1]);
    PrintUsage();
    return 2;
}
