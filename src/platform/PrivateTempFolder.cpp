/*
 * Makes a private temporary folder for an elevated process and points TEMP and TMPDIR at it for
 * the object's lifetime. Create tries TEMP, TMPDIR and then /tmp (R/tmp in a sandbox) in turn.
 * Below each place's real path it makes the folder with mkdtemp, keeping it only if IsTrustedPath
 * accepts it. The constructor saves and overrides the two variables; the destructor restores them
 * and deletes the folder with its contents. IsPrivateFile applies similar checks to a single file.
 */
#include "platform/PrivateTempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Elevation.h"
#include "platform/KnownFolders.h"
#include "platform/TrustedPath.h"

namespace zavro::platform {

namespace {

// mkdtemp replaces the six trailing X's with unique characters, e.g. zavro-setup.a1B2c3.
constexpr const char* kFolderTemplate = "zavro-setup.XXXXXX";

bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string text = resolved;
    std::free(resolved);
    return text;
}

// Where a private folder may go, in the order tried.
std::vector<std::string> Places() {
    std::vector<std::string> places;
    for (const char* name : {"TEMP", "TMPDIR"}) {
        if (auto value = Env(name); value && !value->empty()) places.push_back(*value);
    }
    const std::string root = SandboxRoot();
    places.push_back(root.empty() ? std::string("/tmp") : root + "/tmp");
    return places;
}

// A new folder below base, named without links, that no other account can move away or enter.
std::optional<std::string> MakeBelow(const std::string& base, std::string& why) {
    // base is never empty here, as Places skips empty variables.
    if (base.front() != '/') {
        why = base + " is not an absolute path";
        return std::nullopt;
    }
    const std::optional<std::string> real = RealPath(base);
    if (!real) {
        why = base + " does not exist";
        return std::nullopt;
    }
    // The separator is not doubled when the real path is "/" itself.
    std::string path = *real + (real->back() == '/' ? "" : "/") + kFolderTemplate;
    // mkdtemp creates the folder with mode 0700, so only its owner can enter it.
    if (!::mkdtemp(path.data())) {
        why = "no folder can be made in " + base + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // Someone who may change a folder above it could swap it for one of theirs.
    if (!IsTrustedPath(path, &why)) {
        ::rmdir(path.c_str());
        return std::nullopt;
    }
    return path;
}

}  // namespace

// The old values are read in the initialiser list, before setenv overwrites them.
PrivateTempFolder::PrivateTempFolder(std::string path)
    : m_path(std::move(path)), m_previousTemp(Env("TEMP")), m_previousTmpdir(Env("TMPDIR")) {
    ::setenv("TEMP", m_path.c_str(), 1);
    ::setenv("TMPDIR", m_path.c_str(), 1);
}

PrivateTempFolder::~PrivateTempFolder() {
    // The variables are restored before the folder is removed, so once the object is gone they
    // never name a deleted folder.
    RestoreEnv("TEMP", m_previousTemp);
    RestoreEnv("TMPDIR", m_previousTmpdir);
    try {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    } catch (...) {
        // Left behind: only its owner can enter it, and the system clears its temporary folder.
    }
}

std::unique_ptr<PrivateTempFolder> PrivateTempFolder::Create(std::string* why) {
    std::string reasons;
    for (const std::string& place : Places()) {
        std::string reason;
        if (std::optional<std::string> path = MakeBelow(place, reason))
            return std::unique_ptr<PrivateTempFolder>(new PrivateTempFolder(std::move(*path)));
        // Each failed place adds its reason, e.g. "/x does not exist; no folder can be made in
        // /tmp (Permission denied)".
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    Fail(why, reasons);
    return nullptr;
}

std::unique_ptr<PrivateTempFolder> PrivateTempFolderWhenElevated(std::string* why) {
    // A process that is neither root nor elevated gets null, with why left untouched.
    if (::geteuid() != 0 && !IsProcessElevated()) return nullptr;
    return PrivateTempFolder::Create(why);
}

bool IsPrivateFile(const std::string& path, std::string* why) {
    if (path.empty() || path.front() != '/') return Fail(why, "\"" + path + "\" is not an absolute path");
    const std::optional<std::string> real = RealPath(path);
    if (!real) return Fail(why, path + " does not exist");
    // realpath also removes "." parts and doubled slashes, so "/tmp//f" fails here just as a link
    // does.
    if (*real != path) return Fail(why, path + " is reached through a link (it is " + *real + ")");
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Fail(why, path + " cannot be examined");
    if (!S_ISREG(st.st_mode)) return Fail(why, path + " is not a plain file");
    // Another name of the file could be in a folder someone else controls.
    if (st.st_nlink != 1) return Fail(why, path + " has further names (hard links)");
    return IsTrustedPath(path, why);
}

}  // namespace zavro::platform
