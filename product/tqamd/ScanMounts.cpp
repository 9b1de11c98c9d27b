#include "ScanMounts.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of name= in a comma-separated option list.
std::optional<std::string> OptionValue(const std::string& options, const std::string& name) {
    std::istringstream items(options);
    for (std::string item; std::getline(items, item, ',');)
        if (StartsWith(item, name + "=")) return item.substr(name.size() + 1);
    return std::nullopt;
}

}  // namespace

FileSystemReach ClassifyFileSystem(std::string_view type) {
    // "fusectl" is the kernel's own control file system; "fuse", "fuseblk" and every
    // "fuse.<daemon>" are answered by a daemon (network file systems run as FUSE daemons, such as
    // sshfs, among them).
    if (type == "fusectl") return FileSystemReach::Local;
    if (type == "fuse" || type == "fuseblk" || StartsWith(type, "fuse.")) return FileSystemReach::Fuse;
    static constexpr std::string_view kNetwork[] = {"nfs",    "nfs4",     "cifs",    "smb3", "smbfs",
                                                    "9p",     "ceph",     "afs",     "coda", "ncpfs",
                                                    "lustre", "orangefs", "virtiofs"};
    for (std::string_view network : kNetwork)
        if (type == network) return FileSystemReach::Network;
    return FileSystemReach::Local;
}

std::map<int, MountEntry> ParseMountInfo(const std::string& text) {
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue": the mount
    // id first; after the lone "-" the type, the source and the super block's options.
    std::map<int, MountEntry> mounts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int id = 0;
        if (!(fields >> id)) continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        if (field != "-" || !(fields >> type >> source)) continue;
        fields >> options;
        MountEntry entry{type, std::nullopt};
        if (ClassifyFileSystem(type) == FileSystemReach::Fuse) {
            if (auto owner = OptionValue(options, "user_id")) {
                char* end = nullptr;
                const unsigned long uid = std::strtoul(owner->c_str(), &end, 10);
                if (end && *end == '\0' && !owner->empty()) entry.fuseOwner = static_cast<uid_t>(uid);
            }
        }
        mounts[id] = entry;
    }
    return mounts;
}

std::optional<int> MountIdOf(int fd) {
    std::istringstream lines(ReadWhole("/proc/self/fdinfo/" + std::to_string(fd)));
    for (std::string line; std::getline(lines, line);)
        if (StartsWith(line, "mnt_id:")) return std::atoi(line.c_str() + 7);
    return std::nullopt;
}

std::optional<MountEntry> CMountTable::MountOf(int fd) {
    const std::optional<int> id = MountIdOf(fd);
    if (!id) return std::nullopt;
    auto found = m_mounts.find(*id);
    if (found == m_mounts.end()) {
        Reload();
        found = m_mounts.find(*id);
        if (found == m_mounts.end()) return std::nullopt;
    }
    return found->second;
}

void CMountTable::Reload() {
    m_mounts = ParseMountInfo(ReadWhole("/proc/self/mountinfo"));
}
