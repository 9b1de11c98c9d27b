#pragma once
// Named single-instance guard: an exclusive flock on a lock file, held for as long as the object
// lives. A name such as "Local\{...}" is valid for the user's session, as its runtime folder is
// (an elevated copy uses the session of the user who started it); a "Global\..." name is valid
// for the whole machine.

#include <cstdint>
#include <memory>
#include <string>

namespace zavro::platform {

class InstanceLock {
public:
    // Takes the lock named name. Returns the held lock, or null with *error set:
    // ERROR_ALREADY_EXISTS (183) when another process holds it, ERROR_FILE_EXISTS (80) when what
    // stands at its name is no plain file of ours (a link, another account's file in a shared
    // folder), ERROR_ACCESS_DENIED (5) when root's lock folder is not root's alone, another code
    // when the lock file cannot be made.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& name, uint32_t* error);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const std::string& path() const { return m_path; }

private:
    InstanceLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::string m_path;
};

// The lock file's path for a name: the folder, "zavro-", the name with "\" and "/" as "_", ".lock".
// The folder is the runtime folder; root working for itself whose runtime folder other accounts can
// write (/tmp, without a session) uses its own /run/zavro (R/run/zavro in the sandbox) instead. A
// "Global\" name lies in R/run in the sandbox, /run/zavro for root.
std::string InstanceLockPath(const std::string& name);

}  // namespace zavro::platform
