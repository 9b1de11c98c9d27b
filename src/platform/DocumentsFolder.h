#pragma once
// The user's documents folder, as the desktop names it: XDG_DOCUMENTS_DIR in the user's
// user-dirs.dirs ("$HOME/Documents" when unset). For an elevated copy it is the folder of the user
// who started it, read as that user (platform/UserFileIdentity.h).

#include <string>
#include <string_view>

namespace zavro::platform {

// The folder named by the XDG_DOCUMENTS_DIR line of a user-dirs.dirs text, with "$HOME" replaced by
// home; empty when the text has no usable line (a relative path, or one naming the home itself).
std::string DocumentsFolderFromUserDirs(std::string_view userDirs, const std::string& home);

// The user's documents folder when it exists, else the home folder; empty without a home.
std::string UserDocumentsFolder();

}  // namespace zavro::platform
