/*
 * Finds the system's display name by reading os-release files below the sandbox root and taking
 * the first non-empty PRETTY_NAME, falling back to "Linux".
 */
#include "update/OsRelease.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "platform/KnownFolders.h"

namespace zavro::update {

namespace {

// A shell-style value: quotes removed, backslash escapes resolved.
std::string Unquote(std::string_view value) {
    // Strips one pair of matching outer quotes, then drops each backslash and keeps the character
    // after it: "A\"B" becomes A"B. A lone backslash at the end is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::optional<std::string> PrettyNameIn(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    constexpr std::string_view kKey = "PRETTY_NAME=";
    std::string line;
    while (std::getline(file, line)) {
        // An empty value does not end the search; a later PRETTY_NAME line in the same file can
        // still supply the name.
        if (line.starts_with(kKey)) {
            std::string name = Unquote(std::string_view(line).substr(kKey.size()));
            if (!name.empty()) return name;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ReadOsPrettyName() {
    const std::string root = zavro::platform::SandboxRoot();
    // /etc comes first; a file that cannot be opened or holds no usable PRETTY_NAME falls through
    // to the next path.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto name = PrettyNameIn(root + path)) return *name;
    }
    return "Linux";
}

}  // namespace zavro::update
