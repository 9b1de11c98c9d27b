#pragma once
// Whether a file can be trusted as code or configuration by this process: the check sudo makes
// before it reads its own files. The file and every folder above it must belong to root or to
// the effective user, and none may be writable by anyone else (a folder above the file may be a
// sticky one such as /tmp), so no other account can replace the file or any folder on its way,
// then or later.

#include <string>

namespace zavro::platform {

// True when path is absolute, exists, and it, all of its folders and every link on the way pass
// the check. Otherwise false, with why saying which part failed and how, in plain words.
bool IsTrustedPath(const std::string& path, std::string* why = nullptr);

// The check as a root process makes it, whoever asks: every part must belong to root. For a
// process about to hand a path to a root process.
bool IsTrustedByRoot(const std::string& path, std::string* why = nullptr);

}  // namespace zavro::platform
