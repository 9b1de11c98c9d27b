#include "platform/TrustedPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace zavro::platform {

namespace {

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// A part of the path passes when root or the given user owns it and only its owner (or the root
// group, or the given group) may write to it. A folder above the file may be open to everyone
// when it has the sticky bit (/tmp): nobody else can then remove or rename the entries that belong
// to root or to that user, and the next part of the path is checked in turn.
bool PartIsTrusted(const std::string& part, bool folderAbove, uid_t user, gid_t group, std::string* why) {
    struct stat st {};
    if (::lstat(part.c_str(), &st) != 0) return Fail(why, part + " cannot be examined");
    if (st.st_uid != 0 && st.st_uid != user)
        return Fail(why, part + " belongs to user " + std::to_string(st.st_uid));
    if (folderAbove && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return true;
    if (st.st_mode & S_IWOTH) return Fail(why, part + " can be written by every user");
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != group)
        return Fail(why, part + " can be written by group " + std::to_string(st.st_gid));
    return true;
}

bool PathIsTrusted(const std::string& path, uid_t user, gid_t group, std::string* why) {
    if (path.empty() || path.front() != '/') return Fail(why, "\"" + path + "\" is not an absolute path");
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return Fail(why, path + " does not exist");
    const std::string real = resolved.get();
    if (!PartIsTrusted("/", real != "/", user, group, why)) return false;
    for (size_t pos = real.find('/', 1); pos != std::string::npos; pos = real.find('/', pos + 1)) {
        if (!PartIsTrusted(real.substr(0, pos), true, user, group, why)) return false;
    }
    return real == "/" || PartIsTrusted(real, false, user, group, why);
}

}  // namespace

bool IsTrustedPath(const std::string& path, std::string* why) {
    return PathIsTrusted(path, ::geteuid(), ::getegid(), why);
}

bool IsTrustedByRoot(const std::string& path, std::string* why) {
    return PathIsTrusted(path, 0, 0, why);
}

}  // namespace zavro::platform
