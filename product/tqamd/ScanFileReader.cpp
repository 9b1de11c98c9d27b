#include "ScanFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

ReadVerdict Skip(std::string why) {
    return {ReadResult::Skipped, std::move(why)};
}

}  // namespace

ReadVerdict CScanFileReader::Read(const std::string& path) {
    // O_PATH opens nothing on the file system's side (no FUSE open, no read): the mount and the
    // owner are checked before the file system is asked anything.
    const FileDescriptor pathFd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (pathFd.get() < 0) return {};
    const std::optional<MountEntry> mount = m_mounts.MountOf(pathFd.get());
    if (!mount) return Skip("its file system could not be told from the mount table");
    if (std::string why = WhyNotOn(*mount, pathFd.get()); !why.empty()) return Skip(why);

    // Reopened through the descriptor, so that what is read is what was checked. Only regular
    // files are read: a FIFO or a device put in a file's place would never end (or never answer)
    // a read.
    const FileDescriptor fd(::open(("/proc/self/fd/" + std::to_string(pathFd.get())).c_str(),
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (!m_checksum) return {ReadResult::Read, {}};
    if (static_cast<uint64_t>(info.st_size) > m_limits.maxBytes)
        return Skip(std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(m_limits.maxBytes) + " bytes read of one file");
    return ReadContents(fd.get());
}

std::string CScanFileReader::WhyNotOn(const MountEntry& mount, int pathFd) const {
    switch (ClassifyFileSystem(mount.type)) {
        case FileSystemReach::Local:
            return {};
        case FileSystemReach::Fuse:
            // The daemon answers every call on the file, whoever the file says it belongs to.
            if (mount.fuseOwner == uid_t{0}) return {};
            return "on a FUSE file system (" + mount.type + ") " +
                   (mount.fuseOwner ? "served by user " + std::to_string(*mount.fuseOwner)
                                    : std::string("whose daemon's user is not known"));
        case FileSystemReach::Network: {
            struct stat info {};
            if (::fstat(pathFd, &info) != 0)
                return "on a network file system (" + mount.type + ") and not stat-able";
            if (info.st_uid == 0) return {};
            return "owned by user " + std::to_string(info.st_uid) + " on a network file system (" +
                   mount.type + ")";
        }
    }
    return {};
}

ReadVerdict CScanFileReader::ReadContents(int fd) {
    const Clock::time_point deadline = Clock::now() + m_limits.maxTime;
    uint64_t hash = 1469598103934665603ull;
    uint64_t total = 0;
    char buffer[65536];
    for (;;) {
        // The file may grow while it is read: the limit counts what was read, not the size seen.
        if (m_stop) return {ReadResult::Stopped, {}};
        if (total > m_limits.maxBytes)
            return Skip("more than the " + std::to_string(m_limits.maxBytes) + " bytes read of one file");
        if (Clock::now() >= deadline)
            return Skip("reading it took longer than " + std::to_string(m_limits.maxTime.count()) +
                        " ms, the time given to one file");
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return {ReadResult::Read, {}};
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        total += static_cast<uint64_t>(got);
        for (ssize_t i = 0; i < got; ++i) hash = (hash ^ static_cast<uint8_t>(buffer[i])) * 1099511628211ull;
    }
}
