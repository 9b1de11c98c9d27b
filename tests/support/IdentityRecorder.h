#pragma once
// A program that records who it runs as: its user, group and groups, working folder, arguments and
// environment. Tests put it where the system under test starts a program (the product's window, the
// browser, a RunOnce value) and read the record back.

#include <map>
#include <string>
#include <vector>

namespace zavro::test {

struct IdentityRecord {
    bool present = false;  // false when the program did not run (in time)
    std::string uid, gid, groups, folder;
    std::string openFiles;  // what its open descriptors lead to, as ls -l shows them
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
};

// Writes the program (an executable shell script every user may run) that records into record.
bool WriteIdentityRecorder(const std::string& program, const std::string& record);

// Reads the record once the program has written it, waiting up to waitMs for it.
IdentityRecord ReadIdentityRecord(const std::string& record, int waitMs = 10000);

}  // namespace zavro::test
