#pragma once
// Starting a server program on a free loopback port: pick the port, write its configuration,
// start it, and wait until the port accepts. A port taken in between is retried with another.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace zavro::test {

struct DaemonLaunch {
    std::string program;     // name looked up with FindProgram
    std::string package;     // the Debian package that provides it, for the error text
    std::string outputFile;  // standard output and error of the program
    // Prepares the configuration for the given ports and returns the command line without the
    // program itself; an empty result with error set ends the attempt.
    std::function<std::vector<std::string>(const std::vector<uint16_t>& ports, std::string& error)> prepare;
    size_t portCount = 1;
};

// True when the program runs and every port accepts; otherwise error tells why.
bool LaunchDaemon(const DaemonLaunch& launch, ChildProcess& process, std::vector<uint16_t>& ports,
                  std::string& error);

}  // namespace zavro::test
