#pragma once
// Unpacking a firewall-definition archive (RAR) into the firewall definitions folder.

#include <string>

namespace zavro::update {

// Extracts every entry of the archive into folder (made when missing). 0 on success, -1 on
// failure: an archive that cannot be read, a damaged entry, one volume of a multi-volume set,
// a failed write, or an entry that would land outside the folder (an absolute name, "..",
// either separator, a link pointing out, a device). Extraction stops at the first bad entry;
// the entries written before it stay. Each refusal is logged with its reason.
int ExtractFirewallArchive(const std::string& archivePath, const std::string& folder);

// The path inside the folder an entry name stands for: "\" and "/" both separate, "." parts
// are dropped. False for a name that would leave the folder or is no name at all.
bool EntryPathInsideFolder(const std::string& entryName, std::string& relativePath);

// Whether a symbolic link stored at relativePath with this target stays inside the folder.
bool LinkTargetInsideFolder(const std::string& relativePath, const std::string& target);

}  // namespace zavro::update
