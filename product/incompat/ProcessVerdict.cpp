/*
 * Decides whether one running process counts as a sign of a program. The checks run in order: the
 * process's user ids must be below the first login uid, its program file must be readable, and
 * that file must be shipped by a listed package or lie inside a listed folder. Each verdict
 * carries a reason that starts with the ids from Ids.
 */
#include "ProcessVerdict.h"

#include <cerrno>
#include <cstring>

#include "PackageFiles.h"
#include "platform/KnownFolders.h"

namespace incompat {

namespace {

std::string Ids(const RunningProcess& process) {
    // Example: "process 812 of uid 0", or "process 812 of uid 1000/0" when the real and effective
    // ids differ.
    return "process " + std::to_string(process.pid) + " of uid " + std::to_string(process.realUid) +
           (process.realUid == process.effectiveUid ? "" : "/" + std::to_string(process.effectiveUid));
}

bool IsInsideFolder(const std::string& file, const std::string& folder) {
    // Trailing slashes are dropped, except a lone "/", so "/opt/av/" and "/opt/av" act alike.
    std::string prefix = zavro::platform::SandboxRoot() + folder;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The next character must be "/" and the file longer than the prefix, so "/opt/avx/bin" is not
    // inside "/opt/av", nor is "/opt/av" itself.
    return file.size() > prefix.size() && file.starts_with(prefix) && file[prefix.size()] == '/';
}

// What names the product's files, for the reason of an ignored process.
std::string Owners(const ProgramSigns& program) {
    // Example: "package clamav-daemon, folder /opt/av".
    std::string owners;
    for (const std::string& package : program.packages) {
        owners += (owners.empty() ? "package " : ", package ") + package;
    }
    for (const std::string& path : program.paths) owners += (owners.empty() ? "folder " : ", folder ") + path;
    return owners;
}

}  // namespace

ProcessVerdict JudgeProcess(const RunningProcess& process, const ProgramSigns& program, uid_t firstLoginUid) {
    const std::string ids = Ids(process);
    // Either id at or above the first login uid rejects the process, so a set-user-ID program
    // started by a user is rejected by its real id.
    if (process.realUid >= firstLoginUid || process.effectiveUid >= firstLoginUid) {
        return {false, ids + " is an ordinary user's process, not one the system runs"};
    }
    if (process.programFile.empty()) {
        // Without rights the file of another account's process cannot be read; the process then
        // counts on its system account alone.
        if (process.programFileError == EACCES || process.programFileError == EPERM) {
            return {true, ids +
                              "; its program file cannot be read without rights, so the package was not "
                              "checked (no ordinary user can start a process as this account)"};
        }
        return {false, ids + ": its program file cannot be read (" +
                           std::string(std::strerror(process.programFileError)) + ")"};
    }
    // With nothing to compare against, the account check above is the only one.
    if (program.packages.empty() && program.paths.empty()) {
        return {true, ids + ", " + process.programFile +
                          "; the data names no package or folder of the product to check it against"};
    }
    // Packages are tried before folders; the first match gives the reason.
    for (const std::string& package : program.packages) {
        if (PackageShipsFile(package, process.programFile)) {
            return {true, ids + ", " + process.programFile + " of package " + package};
        }
    }
    for (const std::string& folder : program.paths) {
        if (IsInsideFolder(process.programFile, folder)) {
            return {true, ids + ", " + process.programFile + " in " + folder};
        }
    }
    return {false, ids + ": its program file " + process.programFile + " is not the product's (" +
                       Owners(program) + ")"};
}

}  // namespace incompat
