// quorl: a command-line front end to the update-service client, for support engineers and
// black-box tests.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DefinitionsCommands.h"
#include "FetchCommand.h"
#include "ServiceCommands.h"
#include "Usage.h"
#include "platform/ProcessUmask.h"

namespace {

// Pairs a command name with its runner; the runner gets the arguments after the command name and
// returns the exit status.
struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& arguments);
};

constexpr Command kCommands[] = {
    {"fetch", &RunFetchCommand},
    {"next-version", &RunNextVersionCommand},
    {"download", &RunDownloadCommand},
    {"threat-update", &RunThreatUpdateCommand},
    {"firewall-update", &RunFirewallUpdateCommand},
};

// --help or -h anywhere after the command wins, so "quorl download --url U --help" prints help and
// exits 0 without running the download.
bool AsksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Called before any command runs, so whatever umask it sets applies to every file a command
    // creates.
    zavro::platform::UseRootUmaskWhenRoot();
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0 || AsksForHelp(arguments)) {
        PrintHelp();
        PrintDefinitionsHelp();
        return 0;
    }
    // Exact, case-sensitive match on the first argument; the table order does not matter since the
    // names are distinct.
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) return command.run(arguments);
    }
    std::fprintf(stderr, "quorl: unknown command \"%s\"\n", argv[1]);
    PrintUsage();
    return 2;
}
