#pragma once
// Folders other accounts can write in (/tmp and its kind), and the safe ways around them for a
// process that must not be steered by a name someone else took first: a fixed name there may
// already be another account's file, a link, or a lock someone else holds. What root keeps for
// itself goes into folders only root can write; a file written in a folder that may be shared is
// created fresh, without following a link, and never one that someone else made.

#include <string>

namespace zavro::platform {

// True when an account other than root and this process's user can add, remove or rename
// entries in folder (by the folder's mode or owner), or the folder cannot be examined.
bool OthersCanWriteIn(const std::string& folder);

// Makes folder (and missing folders above it) for root alone. True when it then is a folder (no
// link) that belongs to root and that no group or other account can write.
bool MakeRootOnlyFolder(const std::string& folder);

// Creates path as a new, empty file for writing with exactly mode, without following a
// link: an earlier plain file of this process's user at that name is removed first; anything
// else there (a link, a folder, another account's file) stays, and nothing is opened. The open
// descriptor (close-on-exec), or -1 with why saying what stood in the way.
int CreateFreshFile(const std::string& path, unsigned mode, std::string* why = nullptr);

}  // namespace zavro::platform
