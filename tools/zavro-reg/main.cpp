// zavro-reg: looks at and changes the registry store from a shell.

#include <iostream>
#include <string>
#include <vector>

#include "RegCommandLine.h"
#include "RegCommands.h"
#include "platform/ProcessUmask.h"

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    using namespace zavro::reg;
    const std::vector<std::string> args(argv + 1, argv + argc);
    RegCommandLine command;
    std::string error;
    // A bad command line prints the reason, then the usage, to stderr and exits with 1.
    if (!ParseRegCommandLine(args, command, error)) {
        std::cerr << "ERROR: " << error << "\n" << kRegUsage;
        return 1;
    }
    // ParseRegCommandLine sets only help in this case, so this is checked before any operation
    // runs.
    if (command.help) {
        std::cout << kRegUsage;
        return 0;
    }
    const RegStreams io{std::cout, std::cerr, std::cin};
    switch (command.operation) {
        case RegOperation::Query:
            return RunRegQuery(command, io);
        case RegOperation::Add:
            return RunRegAdd(command, io);
        case RegOperation::Delete:
            return RunRegDelete(command, io);
    }
    // Reached only for an operation value outside the three.
    return 1;
}
