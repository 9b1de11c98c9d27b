#pragma once
// Named single-instance guard: an exclusive flock on a lock file in the runtime folder,
// held for as long as the object lives. A name such as "Local\{...}" is valid for the
// user's session, as its runtime folder is.

#include <cstdint>
#include <memory>
#include <string>

namespace zavro::platform {

class InstanceLock {
public:
    // Takes the lock named name. Returns the held lock, or null with *error set:
    // ERROR_ALREADY_EXISTS (183) when another process holds it, another code when
    // the lock file cannot be made.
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

// The lock file's path for a name: runtime folder, "zavro-", the name with "\" and "/" as "_", ".lock".
std::string InstanceLockPath(const std::string& name);

}  // namespace zavro::platform
