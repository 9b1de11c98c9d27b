#pragma once
// Which file system a file the scan is about to read lies on, told from the kernel's mount table
// without asking the file system itself: on a FUSE file system a read (and even a statfs or a
// stat) is answered by whoever runs its daemon, on a network file system by a server, and either
// can keep the reader waiting for ever. The scan reads such files only when root is answerable
// for them.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

enum class FileSystemReach {
    Local,    // answered by the kernel and a local device
    Fuse,     // answered by a user-space daemon
    Network,  // answered by a server over the network
};

// The reach of a file system by its type as the mount table names it ("ext4", "nfs4", "fuse.sshfs").
FileSystemReach ClassifyFileSystem(std::string_view type);

struct MountEntry {
    std::string type;                // the file system's type ("fuse.sshfs")
    std::optional<uid_t> fuseOwner;  // for FUSE: the user whose daemon answers (user_id=)
};

// The mount table as /proc/self/mountinfo gives it, by mount id.
std::map<int, MountEntry> ParseMountInfo(const std::string& text);

// The mount id of an open file, from /proc/self/fdinfo (nothing when it cannot be read).
std::optional<int> MountIdOf(int fd);

// The mount table of this process, read once and again when a file lies on a mount made since.
class CMountTable {
public:
    // The mount holding the open file; nothing when it cannot be told.
    std::optional<MountEntry> MountOf(int fd);

private:
    void Reload();
    std::map<int, MountEntry> m_mounts;
};
