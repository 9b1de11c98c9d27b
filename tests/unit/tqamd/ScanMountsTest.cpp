// The scan reads a file only where no other account can keep the read waiting: FUSE file systems
// and network file systems are told apart from local ones by the mount table, and a FUSE mount
// knows whose daemon answers it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ScanMounts.h"

namespace {

// Every type maps to exactly one reach. "fusectl" and "nfsd" must come out Local although their
// names contain "fuse" and "nfs", while "fuse.sshfs" is Fuse. So a match on a name fragment would
// fail these cases; only an exact type or the "fuse." form counts. "virtiofs" is counted with the
// network file systems.
TEST(ScanMounts, FileSystemTypesAreClassifiedByWhoAnswersThem) {
    struct Case {
        const char* type;
        FileSystemReach reach;
    };
    const Case cases[] = {
        {"ext4", FileSystemReach::Local},       {"xfs", FileSystemReach::Local},
        {"btrfs", FileSystemReach::Local},      {"tmpfs", FileSystemReach::Local},
        {"overlay", FileSystemReach::Local},    {"proc", FileSystemReach::Local},
        {"fusectl", FileSystemReach::Local},    {"nfsd", FileSystemReach::Local},
        {"fuse", FileSystemReach::Fuse},        {"fuseblk", FileSystemReach::Fuse},
        {"fuse.sshfs", FileSystemReach::Fuse},  {"fuse.gvfsd-fuse", FileSystemReach::Fuse},
        {"nfs", FileSystemReach::Network},      {"nfs4", FileSystemReach::Network},
        {"cifs", FileSystemReach::Network},     {"smb3", FileSystemReach::Network},
        {"smbfs", FileSystemReach::Network},    {"9p", FileSystemReach::Network},
        {"ceph", FileSystemReach::Network},     {"afs", FileSystemReach::Network},
        {"virtiofs", FileSystemReach::Network}, {"lustre", FileSystemReach::Network},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyFileSystem(c.type), c.reach) << c.type;
}

// Each line gives the mount ID as its first field and the file system type as the first field
// after the " - " separator. A FUSE mount's "user_id=" option gives the daemon's user. Mount 44
// has an escaped space in its mount point and no option field after the type's source, yet is
// still kept.
TEST(ScanMounts, TheMountTableGivesTypesAndTheFuseDaemonsUser) {
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "40 22 0:35 / /home/ann/remote rw,nosuid,nodev shared:20 - fuse.sshfs ann@host: "
        "rw,user_id=1000,group_id=1000\n"
        "41 22 0:36 / /mnt/root-fuse rw shared:21 - fuse.sshfs root@host: "
        "rw,user_id=0,group_id=0,allow_other\n"
        "42 22 0:37 / /mnt/odd rw - fuse odd rw,group_id=0\n"
        "43 22 0:38 / /mnt/share rw,relatime master:3 - nfs4 server:/export rw,vers=4.2\n"
        "44 22 0:39 / /mnt/no\\040options rw - tmpfs tmpfs\n"
        "garbage line\n";
    const auto mounts = ParseMountInfo(table);
    // The table has seven lines, but the "garbage line" is dropped, which leaves six mounts keyed
    // by mount ID.
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts.at(22).type, "ext4");
    EXPECT_FALSE(mounts.at(22).fuseOwner) << "only FUSE mounts carry a daemon's user";
    EXPECT_EQ(mounts.at(40).type, "fuse.sshfs");
    EXPECT_EQ(mounts.at(40).fuseOwner, uid_t{1000});
    EXPECT_EQ(mounts.at(41).fuseOwner, uid_t{0});
    // Mount 42 has a "group_id" but no "user_id", so the owner stays unset rather than being taken
    // from the group.
    EXPECT_FALSE(mounts.at(42).fuseOwner) << "no user_id: the daemon's user is not known";
    EXPECT_EQ(mounts.at(43).type, "nfs4");
    EXPECT_EQ(mounts.at(44).type, "tmpfs");
}

// This process's own files are found in its own mount table.
TEST(ScanMounts, AnOpenFileIsFoundOnItsMount) {
    // O_PATH gives a descriptor without reading the file. That is enough for MountOf, which finds
    // the descriptor's mount in the process's own table.
    const int fd = ::open("/proc/self/status", O_PATH | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    CMountTable table;
    const auto mount = table.MountOf(fd);
    ::close(fd);
    ASSERT_TRUE(mount);
    // /proc/self/status lives on the proc file system, so its mount reports that type.
    EXPECT_EQ(mount->type, "proc");
}

}  // namespace
