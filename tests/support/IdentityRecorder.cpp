/*
 * Makes a shell script that writes who it runs as into a record file of key=value lines, and
 * parses that file back into an IdentityRecord. The keys uid, gid, groups, folder, files, argument
 * and environment are shared by the writer and the reader.
 */
#include "IdentityRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "TempFolder.h"

namespace zavro::test {

// Each argument goes on its own line, and every env line gets an "environment=" prefix. The ls
// output has its newlines turned into blanks so it stays one "files=" line.
bool WriteIdentityRecorder(const std::string& program, const std::string& record) {
    // Written aside and renamed, so that a reader never sees half a record.
    const std::string script =
        "#!/bin/sh\n{\n  echo \"uid=$(id -u)\"\n  echo \"gid=$(id -g)\"\n"
        "  echo \"groups=$(id -G)\"\n  echo \"folder=$(pwd)\"\n"
        "  echo \"files=$(ls -l /proc/$$/fd | tr '\\n' ' ')\"\n"
        "  for a in \"$@\"; do echo \"argument=$a\"; done\n"
        "  env | sed 's/^/environment=/'\n} > '" +
        record + ".part' && mv '" + record + ".part' '" + record + "'\n";
    // Mode 0755 lets every user run the script; false when either the write or the chmod fails.
    return WriteFile(program, script) && ::chmod(program.c_str(), 0755) == 0;
}

IdentityRecord ReadIdentityRecord(const std::string& record, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Polls every 20 ms until the record appears or waitMs runs out.
    while (!FileExists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    IdentityRecord result;
    if (!FileExists(record)) return result;
    result.present = true;
    std::istringstream in(ReadFile(record));
    for (std::string line; std::getline(in, line);) {
        // The line is split at its first '=', so values keep any '=' of their own. Lines without
        // '=', such as continuation lines of a multi-line variable, are skipped, and unknown keys
        // are ignored.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "uid") result.uid = value;
        if (key == "gid") result.gid = value;
        if (key == "groups") result.groups = value;
        if (key == "folder") result.folder = value;
        if (key == "files") result.openFiles = value;
        if (key == "argument") result.arguments.push_back(value);
        if (key == "environment") {
            // Split again for the variable's name. Example: "environment=PATH=/bin" gives the
            // value "PATH=/bin", so environment["PATH"] becomes "/bin".
            const size_t inner = value.find('=');
            if (inner != std::string::npos)
                result.environment[value.substr(0, inner)] = value.substr(inner + 1);
        }
    }
    return result;
}

}  // namespace zavro::test
