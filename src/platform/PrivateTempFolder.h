#pragma once
// Files no other account can reach, for a process that runs as root: what it downloads, starts
// and reads back (the product package, the threat definitions, the product installer's log) must
// not sit where another user could plant, swap or link them.
//
// The private temporary folder is made fresh (mkdtemp, mode 0700, by link-free path) below the
// first of TEMP, TMPDIR and the system's temporary folder (R/tmp in a ZAVRO_ROOT sandbox) where
// no other account can move it away, and becomes this process's TEMP and TMPDIR, so that the
// programs it starts use it too. It goes, with everything in it, when the object goes.

#include <memory>
#include <optional>
#include <string>

namespace zavro::platform {

class PrivateTempFolder {
public:
    // A new folder, made TEMP and TMPDIR. Nothing, with why naming what stood in the way of each
    // place tried, when none can hold one safely.
    static std::unique_ptr<PrivateTempFolder> Create(std::string* why = nullptr);
    // Removes the folder and what is in it; TEMP and TMPDIR get their earlier values back.
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    explicit PrivateTempFolder(std::string path);

    std::string m_path;
    std::optional<std::string> m_previousTemp;
    std::optional<std::string> m_previousTmpdir;
};

// The private folder of an elevated process (one that runs as root, or takes itself for root
// under ZAVRO_EUID); nothing for any other process, which keeps its user's own TEMP. For an
// elevated process that cannot have one, nothing too, with why set.
std::unique_ptr<PrivateTempFolder> PrivateTempFolderWhenElevated(std::string* why = nullptr);

// Whether path names a private file: a plain file (no link, one name only) that belongs to root
// or this process's user and that nobody else may write, reached without links through folders no
// other account can change (see TrustedPath.h). Such a file stays as checked until its owner
// changes it. False with why, in plain words, otherwise.
bool IsPrivateFile(const std::string& path, std::string* why = nullptr);

}  // namespace zavro::platform
