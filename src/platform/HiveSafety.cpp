/*
 * Checks a registry hive's folder and its three database files, in that order, against the account
 * allowed to own them, stopping at the first part that fails. OwnerOf picks that account and
 * PartIsSafe judges one path, writing its reason for HiveIsSafe to wrap into one message.
 */
#include "platform/HiveSafety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/InvokingUser.h"

namespace zavro::platform {

namespace {

struct HiveOwner {
    uid_t uid;
    gid_t gid;
};

// Who may own the hive besides root: the account whose hive it is.
HiveOwner OwnerOf(RegistryHive hive) {
    if (hive == RegistryHive::CurrentUser) {
        // A root process working for another user checks the user hive against that user;
        // otherwise the process's own effective ids count.
        if (const auto invoker = InvokingUser()) return {invoker->uid, invoker->gid};
    }
    return {::geteuid(), ::getegid()};
}

// One part of the hive: missing is fine for the files SQLite makes later, never for the folder.
bool PartIsSafe(const std::string& path, bool mustExist, const HiveOwner& owner, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && !mustExist) return true;
        why = path + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != owner.uid) {
        why = path + " belongs to user " + std::to_string(st.st_uid);
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        why = path + " can be written by every user";
        return false;
    }
    // Group write is tolerated only when the group is root's or the owner's.
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != owner.gid) {
        why = path + " can be written by group " + std::to_string(st.st_gid);
        return false;
    }
    return true;
}

}  // namespace

bool HiveIsSafe(RegistryHive hive, const std::string& file, std::string& why) {
    const HiveOwner owner = OwnerOf(hive);
    const std::string folder = file.substr(0, file.rfind('/'));
    std::string problem;
    const bool safe = PartIsSafe(folder, true, owner, problem) && PartIsSafe(file, false, owner, problem) &&
                      PartIsSafe(file + "-wal", false, owner, problem) &&
                      PartIsSafe(file + "-shm", false, owner, problem);
    if (safe) return true;
    // The owner's uid is 0 for the machine hive of a root process, so the message then names root.
    const std::string onlyWho = owner.uid == 0 ? "root" : "its owner";
    why = "The registry hive " + file + " is not used: " + problem + ". Only " + onlyWho +
          " may be able to change the hive's folder and files.";
    return false;
}

}  // namespace zavro::platform
