#pragma once
// A product package written entry by entry, for payloads the package writer refuses to make:
// links, device nodes, FIFOs, set-user-ID files. It is the build's payload with some entries
// added or put in place of the build's.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zavro::test {

struct CraftedEntry {
    std::string name;           // its path in the payload: "system/tqamd.service"
    mode_t type = 0;            // S_IFREG, S_IFLNK, S_IFCHR, S_IFBLK or S_IFIFO
    mode_t permissions = 0644;  // with S_ISUID or S_ISGID when wanted
    std::string content;        // a file's bytes
    std::string linkTarget;     // a link's target
    dev_t device = 0;           // a device node's number
};

// Writes output: the installer program, the payload of payloadFolder with extra added (an extra
// entry replaces the folder's entry of the same name), and the trailer. False with error.
bool WriteCraftedPackage(const std::string& program, const std::string& payloadFolder,
                         const std::vector<CraftedEntry>& extra, const std::string& output,
                         std::string& error);

}  // namespace zavro::test
