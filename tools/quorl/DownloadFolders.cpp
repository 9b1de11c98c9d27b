/*
 * Makes the two kinds of download folder and tests for a folder: the kept one is a mkdtemp folder
 * below the known temporary folder (or /tmp), and the passing one is left to
 * PrivateTempFolder::Create.
 */
#include "DownloadFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/KnownFolders.h"

std::optional<std::string> MakeKeptDownloadFolder(std::string& why) {
    const std::string base =
        zavro::platform::KnownFolderPath(zavro::platform::KnownFolder::Temp, true).value_or("/tmp");
    // A slash is added only when base lacks one, so "/tmp/" gives "/tmp/quorl-download.XXXXXX";
    // mkdtemp replaces the six X's in place.
    std::string folder = base + (base.empty() || base.back() != '/' ? "/" : "") + "quorl-download.XXXXXX";
    // mkdtemp makes the folder with mode 0700, whatever the umask.
    if (::mkdtemp(folder.data()) == nullptr) {
        why = "no download folder can be made below " + base + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return folder;
}

std::unique_ptr<zavro::platform::PrivateTempFolder> MakePassingDownloadFolder(std::string& why) {
    return zavro::platform::PrivateTempFolder::Create(&why);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
