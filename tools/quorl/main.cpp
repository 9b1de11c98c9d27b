// quorl: a command-line front end to the update-service client, for support engineers and
// black-box tests.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FetchCommand.h"

namespace {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& arguments);
};

constexpr Command kCommands[] = {
    {"fetch", "fetch URL [--out FILE] [--proxy HOST:PORT] [--proxy-user U] [--proxy-password P] [--verbose]",
     &RunFetchCommand},
};

int Usage() {
    std::fprintf(stderr, "usage: quorl COMMAND [ARGUMENTS]\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(stderr, "  %s\n", command.summary);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) return command.run(arguments);
    }
    return Usage();
}
