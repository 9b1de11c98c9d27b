/*
 * Parses incompats.dat line by line into a list of programs. A "[Display name]" line opens a
 * program, and each following "sign = value" line adds to the last program opened. Blank lines and
 * lines starting with "#" are skipped. The first line that is not understood stops reading, with a
 * reason that names the path and the line number.
 */
#include "IncompatsData.h"

#include <fstream>

namespace incompat {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line endings reads
// the same as one without; a line of only blanks gives "".
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

bool ReadIncompatsData(const std::string& path, std::vector<ProgramSigns>& programs, std::string& error) {
    // On failure, programs still holds the programs read before the bad line.
    programs.clear();
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string raw;
    for (int number = 1; std::getline(file, raw); ++number) {
        const std::string line = Trim(raw);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            // "[ClamAV]" gives "ClamAV"; "[]", "[  ]" or a line without a closing "]" gives "" and
            // so the error below.
            const std::string name =
                line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : std::string();
            // A name may not contain ";" because CheckForIncompatibles joins the reported names
            // with ";".
            if (name.empty() || name.find(';') != std::string::npos) {
                error = where + "a program line is \"[Display name]\" without \";\"";
                return false;
            }
            programs.push_back({name, {}, {}, {}});
            continue;
        }
        // The line is split at the first "=", so a value may itself contain "=".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "expected \"[Display name]\" or \"sign = value\"";
            return false;
        }
        if (programs.empty()) {
            error = where + "a sign before the first program";
            return false;
        }
        const std::string sign = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (value.empty()) {
            error = where + "\"" + sign + "\" needs a value";
            return false;
        }
        ProgramSigns& program = programs.back();
        if (sign == "package") {
            program.packages.push_back(value);
        } else if (sign == "process") {
            program.processes.push_back(value);
        } else if (sign == "path" && value.front() == '/') {
            program.paths.push_back(value);
        } else if (sign == "path") {
            error = where + "a path must be absolute";
            return false;
        } else {
            error = where + "unknown sign \"" + sign + "\" (package, process or path)";
            return false;
        }
    }
    return true;
}

}  // namespace incompat
