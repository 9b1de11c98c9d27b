#include "PackageFiles.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

#include "platform/KnownFolders.h"

namespace incompat {

namespace {

// The folders the merged /usr turned into links to their /usr counterparts.
constexpr std::array<std::string_view, 6> kMergedFolders = {"/bin/",   "/sbin/",  "/lib/",
                                                            "/lib32/", "/lib64/", "/libx32/"};

// Debian's rule for package names: lower case letters, digits, "+", "-" and ".", at least two
// characters, starting with a letter or digit. Nothing else may reach a path or a glob pattern.
bool IsPackageName(const std::string& name) {
    if (name.size() < 2 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

std::vector<std::string> ListFiles(const std::string& package) {
    const std::string info = zavro::platform::SandboxRoot() + "/var/lib/dpkg/info/";
    std::vector<std::string> lists{info + package + ".list"};
    glob_t found{};
    if (::glob((info + package + ":*.list").c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) lists.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return lists;
}

}  // namespace

std::vector<std::string> MergedUsrNames(const std::string& file) {
    std::vector<std::string> names{file};
    for (std::string_view folder : kMergedFolders) {
        if (file.starts_with(folder)) names.push_back("/usr" + file);
        const std::string usrFolder = "/usr" + std::string(folder);
        if (file.starts_with(usrFolder)) names.push_back(file.substr(4));
    }
    return names;
}

bool PackageShipsFile(const std::string& package, const std::string& file) {
    if (!IsPackageName(package) || file.empty()) return false;
    const std::vector<std::string> names = MergedUsrNames(file);
    for (const std::string& list : ListFiles(package)) {
        std::ifstream lines(list);
        std::string line;
        while (std::getline(lines, line)) {
            if (std::find(names.begin(), names.end(), line) != names.end()) return true;
        }
    }
    return false;
}

}  // namespace incompat
