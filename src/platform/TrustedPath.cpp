#include "platform/TrustedPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace zavro::platform {

namespace {

// More links than this on the way is a loop, as the system itself counts them.
constexpr int kMaxLinks = 40;

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// A part of the path passes when root or the given user owns it and only its owner (or the root
// group, or the given group) may write to it. A folder above the file may be open to everyone
// when it has the sticky bit (/tmp): nobody else can then remove or rename the entries that
// belong to root or to that user, and the next part of the path is checked in turn. A link passes by
// its owner alone (its own mode means nothing); where it leads is checked part by part.
bool PartIsTrusted(const std::string& part, const struct stat& st, bool folderAbove, uid_t user, gid_t group,
                   std::string* why) {
    if (st.st_uid != 0 && st.st_uid != user)
        return Fail(why, part + " belongs to user " + std::to_string(st.st_uid));
    if (S_ISLNK(st.st_mode)) return true;
    if (folderAbove && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return true;
    if (st.st_mode & S_IWOTH) return Fail(why, part + " can be written by every user");
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != group)
        return Fail(why, part + " can be written by group " + std::to_string(st.st_gid));
    return true;
}

std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool PathIsTrusted(const std::string& path, uid_t user, gid_t group, std::string* why) {
    if (path.empty() || path.front() != '/') return Fail(why, "\"" + path + "\" is not an absolute path");
    // The path is walked as the system resolves it, so every link on the way, and every link
    // those lead through, is checked where it stands, and every folder the file is reached through.
    struct stat st {};
    if (::lstat("/", &st) != 0 || !PartIsTrusted("/", st, true, user, group, why)) return false;
    std::deque<std::string> remaining = Components(path);
    std::string current = "/";
    int links = 0;
    while (!remaining.empty()) {
        const std::string part = remaining.front();
        remaining.pop_front();
        if (part == "..") {
            current = Parent(current);
            continue;
        }
        const std::string next = current == "/" ? "/" + part : current + "/" + part;
        if (::lstat(next.c_str(), &st) != 0) return Fail(why, next + " does not exist");
        if (!PartIsTrusted(next, st, !remaining.empty(), user, group, why)) return false;
        if (!S_ISLNK(st.st_mode)) {
            current = next;
            continue;
        }
        if (++links > kMaxLinks) return Fail(why, path + " leads through too many links");
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            return Fail(why, next + " cannot be read");
        target.resize(static_cast<size_t>(length));
        std::deque<std::string> through = Components(target);
        remaining.insert(remaining.begin(), through.begin(), through.end());
        if (target.front() == '/') current = "/";
    }
    return true;
}

}  // namespace

bool IsTrustedPath(const std::string& path, std::string* why) {
    return PathIsTrusted(path, ::geteuid(), ::getegid(), why);
}

bool IsTrustedByRoot(const std::string& path, std::string* why) {
    return PathIsTrusted(path, 0, 0, why);
}

}  // namespace zavro::platform
