#include "platform/DocumentsFolder.h"

#include <filesystem>
#include <sstream>

#include "platform/InvokingUser.h"
#include "platform/KnownFolders.h"
#include "platform/RegularFileText.h"
#include "platform/UserFileIdentity.h"

namespace zavro::platform {

namespace {

constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
constexpr size_t kMostUserDirsBytes = 64 * 1024;

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string DocumentsFolderFromUserDirs(std::string_view userDirs, const std::string& home) {
    std::string found;
    std::istringstream lines{std::string(userDirs)};
    for (std::string line; std::getline(lines, line);) {
        std::string entry = Trimmed(line);
        if (entry.rfind(kKey, 0) != 0) continue;
        std::string value = Trimmed(std::string_view(entry).substr(kKey.size()));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        std::filesystem::path path = std::filesystem::path(value).lexically_normal();
        std::string folder = path.string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // The desktop's convention: a documents folder equal to the home means there is none.
        if (!path.is_absolute() || folder == home) continue;
        found = folder;  // the last line counts, as the shell reading the file would have it
    }
    return found;
}

std::string UserDocumentsFolder() {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    // The user's own file, read with the user's rights: a link there leads only where they may read.
    UserFileIdentity identity(InvokingUser());
    if (!identity) return home;
    std::string folder;
    if (const auto text = ReadRegularFileText(UserConfigFolder() + "/user-dirs.dirs", kMostUserDirsBytes))
        folder = DocumentsFolderFromUserDirs(*text, home);
    if (folder.empty()) folder = home + "/Documents";
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : home;
}

}  // namespace zavro::platform
