#pragma once
// Whether a running process of a name the data file gives is really the interfering program: a
// process counts only when the system runs it (its real and effective user ids are root's or a
// system account's, below the login accounts) and its program file is the product's own: a file
// that one of the product's Debian packages ships, or one inside the product's folders (the data
// file's paths, in the sandbox when there is one). An ordinary user can name any program "clamd",
// even a link to a set-user-ID program of another package, and so decides nothing.
//
// A caller without rights cannot read the program file of another account's process. Such a
// process still counts when it runs as root or a system account, which no ordinary user can
// start; the reason says that its program file was not checked. A product for which the data file
// names neither a package nor a path counts on the account alone, likewise said.

#include <sys/types.h>

#include <string>

#include "IncompatsData.h"
#include "SystemProbes.h"

namespace incompat {

struct ProcessVerdict {
    bool counts = false;
    // Counted: what shows it is the product ("process 812 of uid 0, /usr/sbin/clamd of package
    // clamav-daemon"). Not counted: why it was ignored.
    std::string reason;
};

// process must be called one of the program's process names already.
ProcessVerdict JudgeProcess(const RunningProcess& process, const ProgramSigns& program, uid_t firstLoginUid);

}  // namespace incompat
