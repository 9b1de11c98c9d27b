// zavro-msi: the installer database from a shell, for operators and tests.

#include <iostream>
#include <string>
#include <vector>

#include "MsiCommands.h"
#include "platform/ProcessUmask.h"

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    return zavro::msi::RunMsiCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
