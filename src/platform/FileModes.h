#pragma once
// Folders and files made with exactly the mode asked for. A library runs inside programs whose
// umask it does not control, and a root program may have inherited a permissive one (pkexec
// passes the caller's on): what it makes must never be open to other accounts because of that.
// The mode is applied by descriptor to what was just made, so a link swapped in meanwhile is
// never followed; nothing already there is changed.

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace zavro::platform {

// Folder modes for what only its owner may change.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kSharedFolderMode = 0755;

// mkdir -p: every folder it makes gets exactly mode, whatever the umask. True when the folder
// exists afterwards; false with the last error set otherwise.
bool CreateFolderTree(const std::string& path, mode_t mode);

// Makes one folder with exactly mode. True when it made it; false with errno set otherwise
// (EEXIST when something is there already).
bool CreateFolderWithMode(const std::string& path, mode_t mode);

// Gives the file behind an open descriptor exactly mode (for files created with open() or fopen(),
// whose mode the umask reduced). False with errno set when it cannot.
bool SetExactMode(int fd, mode_t mode);

// Opens a file for writing from its start, made when missing, never through a link, with exactly
// mode (an existing file is emptied and given mode too). Null with errno set when it cannot.
std::FILE* OpenFileForWriting(const std::string& path, mode_t mode);

}  // namespace zavro::platform
