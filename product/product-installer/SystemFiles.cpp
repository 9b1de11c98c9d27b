/*
 * Fills the install folder into the staged systemd unit. PrepareSystemFiles reads the unit file
 * whole, replaces each @INSTALLDIR@ with the folder as SystemdQuoted escapes it, and writes the
 * text back in place.
 */
#include "SystemFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zavro::product {

namespace fs = std::filesystem;

std::string SystemdQuoted(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Backslash and double quote get a backslash in front and percent is doubled, so
        // /opt/a%b"c becomes /opt/a%%b\"c.
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    return out;
}

bool PrepareSystemFiles(const std::string& systemFolder, const ProductLayout& layout, std::string& error) {
    const fs::path unit = fs::path(systemFolder) / kServiceUnitName;
    std::error_code ec;
    if (!fs::exists(unit, ec)) return true;
    std::ifstream in(unit);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::string placeholder = "@INSTALLDIR@";
    const std::string value = SystemdQuoted(layout.installDir);
    // The next search starts after the inserted value, so a folder name that itself contains
    // @INSTALLDIR@ is not replaced again.
    for (size_t at = content.find(placeholder); at != std::string::npos;
         at = content.find(placeholder, at + value.size())) {
        content.replace(at, placeholder.size(), value);
    }
    std::ofstream out(unit, std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        error = "cannot write " + unit.string();
        return false;
    }
    return true;
}

}  // namespace zavro::product
