#include "InstallFolderCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/TrustedPath.h"

namespace zavro::product {

namespace fs = std::filesystem;

namespace {

// How many of the other accounts' entries the refusal names; the rest are counted.
constexpr size_t kNamedEntries = 10;

bool OwnedByUs(const struct stat& st) {
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

bool OpenToOthers(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return false;  // a link's own mode means nothing
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != ::getegid());
}

std::string NotProtected(const std::string& installDir, const std::string& why) {
    return "the install folder " + installDir + " is not protected from other users (" + why +
           "); choose a folder below one only administrators can change";
}

struct FolderSurvey {
    std::vector<std::string> foreign;  // entries of other accounts
    std::vector<std::string> open;     // entries of ours that others may write
    std::string unreadable;            // why the folder could not be read whole
};

// Every entry of the folder and the folder itself, without following links.
FolderSurvey Survey(const std::string& folder) {
    FolderSurvey survey;
    auto look = [&survey](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;  // gone meanwhile
        if (!OwnedByUs(st)) {
            survey.foreign.push_back(path + " (user " + std::to_string(st.st_uid) + ")");
        } else if (OpenToOthers(st)) {
            survey.open.push_back(path);
        }
    };
    look(folder);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        look(it->path().string());
    }
    if (ec) survey.unreadable = folder + " cannot be read whole: " + ec.message();
    return survey;
}

std::string ForeignList(const std::vector<std::string>& foreign) {
    std::string list;
    for (size_t i = 0; i < foreign.size() && i < kNamedEntries; ++i) list += (i ? ", " : "") + foreign[i];
    if (foreign.size() > kNamedEntries)
        list += " and " + std::to_string(foreign.size() - kNamedEntries) + " more";
    return list;
}

std::string ForeignEntries(const std::string& installDir, const std::vector<std::string>& foreign) {
    return "the install folder " + installDir +
           " holds entries that belong to other accounts, which the product would run or keep: " +
           ForeignList(foreign) + "; remove them or choose another folder";
}

// Takes group and other write away through a descriptor, so a link swapped in is never followed;
// only folders and plain files of ours are changed.
bool CloseToOthers(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool closed = ::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) &&
                        OwnedByUs(st) && ::fchmod(fd, st.st_mode & 07755) == 0;
    ::close(fd);
    return closed;
}

}  // namespace

InstallFolderCheck CheckInstallFolder(const std::string& installDir) {
    InstallFolderCheck check;
    std::string why;
    struct stat st {};
    if (::lstat(installDir.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
        // Missing (what is made below the nearest existing folder is ours and closed to others),
        // or a link, which must lead through trusted folders to a trusted one.
        fs::path existing(installDir);
        std::error_code ec;
        while (existing.has_parent_path() && existing != existing.root_path() &&
               !fs::exists(fs::symlink_status(existing, ec))) {
            existing = existing.parent_path();
        }
        check.protectedFolder = platform::IsTrustedPath(existing.string(), &why);
        if (!check.protectedFolder) check.error = NotProtected(installDir, why);
        return check;
    }
    const std::string parent = fs::path(installDir).parent_path().string();
    if (!platform::IsTrustedPath(parent, &why)) {
        check.error = NotProtected(installDir, why);
        return check;
    }
    if (!S_ISDIR(st.st_mode)) {
        check.error = NotProtected(installDir, installDir + " is not a folder");
        return check;
    }
    if (!OwnedByUs(st)) {
        check.error = NotProtected(installDir, installDir + " belongs to user " + std::to_string(st.st_uid));
        return check;
    }
    FolderSurvey survey = Survey(installDir);
    if (!survey.unreadable.empty()) {
        check.error = survey.unreadable;
        return check;
    }
    if (!survey.foreign.empty()) {
        check.error = ForeignEntries(installDir, survey.foreign);
        return check;
    }
    if (survey.open.empty()) {
        check.protectedFolder = true;
        return check;
    }
    // Everything in it is ours: what an earlier run left open is closed, so that the folder does
    // not stand in the way of every later installation.
    for (const std::string& path : survey.open) {
        if (!CloseToOthers(path)) {
            check.error =
                NotProtected(installDir, path + " can be written by other users and cannot be closed");
            return check;
        }
        check.repaired.push_back(path);
    }
    // Looked at once more now that it is closed: whatever another account slipped in meanwhile is
    // found.
    survey = Survey(installDir);
    if (!survey.unreadable.empty() || !survey.foreign.empty() || !survey.open.empty()) {
        check.error = !survey.unreadable.empty() ? survey.unreadable
                      : !survey.foreign.empty()
                          ? ForeignEntries(installDir, survey.foreign)
                          : NotProtected(installDir, survey.open.front() + " can be written by other users");
        return check;
    }
    check.protectedFolder = true;
    return check;
}

}  // namespace zavro::product
