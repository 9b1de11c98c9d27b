#pragma once
// The operations of zavro-reg on the registry store. Each returns the process's exit code:
// 0 on success, 1 on failure (with the message written to err).

#include <iosfwd>

#include "RegCommandLine.h"

namespace zavro::reg {

struct RegStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;  // answers to confirmation prompts
};

int RunRegQuery(const RegCommandLine& command, RegStreams io);
int RunRegAdd(const RegCommandLine& command, RegStreams io);
int RunRegDelete(const RegCommandLine& command, RegStreams io);

}  // namespace zavro::reg
