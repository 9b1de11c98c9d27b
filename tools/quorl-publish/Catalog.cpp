/*
 * Reads and checks the hand-edited package catalog. Split turns the lines into sections, one per
 * [file name], each holding only known keys. Check then validates the section's file on disk and
 * each field, and turns a section with no new error into a CatalogEntry. Problems never stop the
 * run: each is appended to the report as "path:line: message", so one pass lists them all.
 * ReadCatalog drives the order: open, Split, then Check per section. CatalogChecker holds
 * references to its path, folder and report, so it lives only inside ReadCatalog.
 */
#include "Catalog.h"

#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "CatalogValues.h"

namespace zavro::publish {

namespace {

// The FileSize attribute is a signed 32-bit number.
constexpr uint64_t kLargestPackage = 2147483647;

// A trimmed value with the line it came from, so later checks can point at that line.
struct Field {
    std::string value;
    int line = 0;
};

struct Section {
    std::string fileName;
    int line = 0;
    std::map<std::string, Field> fields;
};

// Keys match exactly and case-sensitively. Split refuses any other key, so Check only ever meets
// these.
constexpr const char* kKnownKeys[] = {"product", "package",  "version",   "min-version", "kind",
                                      "type",    "language", "type-data", "release-date"};

// Only spaces and tabs are stripped: "  a b\t" gives "a b", and an all-blank line gives an empty
// string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsKnownKey(const std::string& key) {
    for (const char* known : kKnownKeys) {
        if (key == known) return true;
    }
    return false;
}

class CatalogChecker {
public:
    CatalogChecker(const std::string& path, const std::string& folder, CatalogReport& report)
        : m_path(path), m_folder(folder), m_report(report) {}

    bool Split(std::istream& input, std::vector<Section>& sections);
    void Check(const Section& section, std::vector<CatalogEntry>& entries);

private:
    void Error(int line, const std::string& message) {
        m_report.errors.push_back(m_path + ":" + std::to_string(line) + ": " + message);
    }
    // The field's value when it is present and passes the text check; reports what is wrong.
    const Field* Value(const Section& section, const char* key, bool required);
    void CheckFile(const Section& section, CatalogEntry& entry);

    const std::string& m_path;
    const std::string& m_folder;
    CatalogReport& m_report;
};

// Syntax errors are reported and skipped so reading goes on; false is returned only when the
// stream itself fails.
bool CatalogChecker::Split(std::istream& input, std::vector<Section>& sections) {
    std::map<std::string, int> sectionLines;
    std::string raw;
    for (int number = 1; std::getline(input, raw); ++number) {
        // Those three leading bytes are removed on the first line only, so the first header or key
        // is recognised.
        if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // Lines ending in CR LF lose the CR, so a catalog edited with Windows line endings parses
        // the same.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = Trim(raw);
        // A comment is recognised only at the start of a line. In "key = v # x" the value is "v #
        // x".
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                Error(number, "a section header must end with \"]\"");
                continue;
            }
            // The name inside the brackets is trimmed: "[ a.zip ]" gives "a.zip". A repeated name
            // is reported against the line where it first appeared and is not added again.
            const std::string fileName = Trim(line.substr(1, line.size() - 2));
            const auto [first, added] = sectionLines.emplace(fileName, number);
            if (!added) {
                Error(number, "[" + fileName + "] is listed twice (first on line " +
                                  std::to_string(first->second) + ")");
                continue;
            }
            sections.push_back(Section{fileName, number, {}});
            continue;
        }
        // The line is split at the first "=", so a value may itself contain "=".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            Error(number, "expected \"[file name]\" or \"key = value\"");
            continue;
        }
        const std::string key = Trim(line.substr(0, equals));
        if (!IsKnownKey(key)) {
            Error(number, "unknown key \"" + key + "\"");
            continue;
        }
        if (sections.empty()) {
            Error(number, "\"" + key + "\" comes before the first [file name]");
            continue;
        }
        auto& fields = sections.back().fields;
        // On a duplicate key the first value is kept and the later line is only reported.
        const auto [first, added] = fields.emplace(key, Field{Trim(line.substr(equals + 1)), number});
        if (!added)
            Error(number,
                  "duplicate key \"" + key + "\" (first on line " + std::to_string(first->second.line) + ")");
    }
    // Reaching the end of the input sets eof and fail but not bad, so a normal end returns true.
    return !input.bad();
}

// Null is returned in three cases: the key is absent, which is an error only when required; the
// value is empty, which is an error even for optional keys; or CheckText refuses the value.
const Field* CatalogChecker::Value(const Section& section, const char* key, bool required) {
    const auto found = section.fields.find(key);
    if (found == section.fields.end()) {
        if (required)
            Error(section.line, "[" + section.fileName + "] lacks the required key \"" + key + "\"");
        return nullptr;
    }
    const Field& field = found->second;
    if (field.value.empty()) {
        Error(field.line, std::string(key) + " is empty");
        return nullptr;
    }
    const std::string reason = CheckText(field.value);
    if (!reason.empty()) {
        Error(field.line, std::string(key) + " " + reason);
        return nullptr;
    }
    return &field;
}

// The name is checked before it is joined to the folder, so a name holding "/" never reaches stat.
// On any error fileSize stays 0, but the error also keeps the entry out of the list.
void CatalogChecker::CheckFile(const Section& section, CatalogEntry& entry) {
    const std::string reason = CheckPackageFileName(section.fileName);
    if (!reason.empty()) {
        Error(section.line, "file name " + reason);
        return;
    }
    const std::string path = m_folder + "/" + section.fileName;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        Error(section.line, "there is no file " + path);
    } else if (!S_ISREG(status.st_mode)) {
        Error(section.line, path + " is not a regular file");
    } else if (static_cast<uint64_t>(status.st_size) > kLargestPackage) {
        Error(section.line,
              path + " is larger than 2147483647 bytes, which a manifest's FileSize cannot express");
    } else {
        entry.fileSize = static_cast<uint64_t>(status.st_size);
    }
}

// Every field is checked even after an earlier one failed, so one run reports all of a section's
// problems. The error count taken at the start decides at the end whether the entry is kept.
void CatalogChecker::Check(const Section& section, std::vector<CatalogEntry>& entries) {
    const size_t errorsBefore = m_report.errors.size();
    CatalogEntry entry;
    entry.fileName = section.fileName;
    entry.line = section.line;
    CheckFile(section, entry);

    if (const Field* product = Value(section, "product", true)) {
        if (const auto number = ParseWholeNumber(product->value)) {
            entry.product = *number;
        } else {
            Error(product->line,
                  "product \"" + product->value + "\" is not a whole number from -2147483648 to 2147483647");
        }
    }
    if (const Field* package = Value(section, "package", true)) {
        const std::string reason = CheckPackageName(package->value);
        if (reason.empty()) {
            entry.packageName = package->value;
        } else {
            Error(package->line, "package " + reason);
        }
    }
    // Both versions are fetched before the loop, so a section lacking both reports both.
    const Field* version = Value(section, "version", true);
    const Field* minVersion = Value(section, "min-version", true);
    for (const Field* field : {version, minVersion}) {
        if (!field) continue;
        const std::string reason = CheckDottedVersion(field->value);
        if (!reason.empty()) Error(field->line, (field == version ? "version " : "min-version ") + reason);
    }
    // The versions are compared only when both pass the check, since CompareDottedVersions assumes
    // well-formed input.
    if (version && minVersion && CheckDottedVersion(version->value).empty() &&
        CheckDottedVersion(minVersion->value).empty()) {
        entry.packageVersion = version->value;
        entry.minVersion = minVersion->value;
        // Equal versions are refused too: min-version 5.0 against version 5.0.0 compares as 0 and
        // is reported.
        if (CompareDottedVersions(minVersion->value, version->value) >= 0)
            Error(minVersion->line, "min-version " + minVersion->value + " is not below version " +
                                        version->value + ", so the client could never choose this package");
    }
    if (const Field* kind = Value(section, "kind", true)) {
        if (kind->value == "incremental" || kind->value == "full") {
            entry.incremental = kind->value == "incremental";
        } else {
            Error(kind->line, "kind \"" + kind->value + "\" is neither \"full\" nor \"incremental\"");
        }
    }
    // A missing type falls back to the package name, and a missing language falls back to "all".
    const Field* type = Value(section, "type", false);
    entry.packageType = type ? type->value : entry.packageName;
    const Field* language = Value(section, "language", false);
    entry.language = language ? language->value : "all";
    if (const Field* typeData = Value(section, "type-data", false)) {
        const std::string reason = CheckPackageTypeData(typeData->value);
        if (reason.empty()) {
            entry.packageTypeData = typeData->value;
        } else {
            Error(typeData->line, "type-data " + reason);
        }
    }
    // Without a release-date the entry gets today's date as computed by Today().
    entry.releaseDate = Today();
    if (const Field* date = Value(section, "release-date", false)) {
        const std::string reason = CheckDate(date->value);
        if (reason.empty()) {
            entry.releaseDate = date->value;
        } else {
            Error(date->line, "release-date " + reason);
        }
    }
    // Any error in this section, including in its file, keeps the entry out.
    if (m_report.errors.size() != errorsBefore) return;

    // For installer packages the client reports the URL's last segment as the next version.
    const bool installer = ::strcasecmp(entry.packageName.c_str(), "Software") == 0 ||
                           ::strcasecmp(entry.packageName.c_str(), "SoftwareInstaller") == 0;
    if (installer && entry.fileName != entry.packageVersion)
        m_report.notes.push_back(m_path + ":" + std::to_string(entry.line) +
                                 ": callers asking for the next " + entry.packageName +
                                 " version are told \"" + entry.fileName + "\" (the file name), not \"" +
                                 entry.packageVersion + "\"");
    entries.push_back(std::move(entry));
}

}  // namespace

// entries is cleared, but report is appended to. Errors the caller already put there make the
// result false.
bool ReadCatalog(const std::string& catalogPath, const std::string& packagesFolder,
                 std::vector<CatalogEntry>& entries, CatalogReport& report) {
    entries.clear();
    std::ifstream input(catalogPath, std::ios::binary);
    if (!input) {
        report.errors.push_back(catalogPath + ": cannot be read");
        return false;
    }
    CatalogChecker checker(catalogPath, packagesFolder, report);
    std::vector<Section> sections;
    if (!checker.Split(input, sections)) {
        report.errors.push_back(catalogPath + ": reading stopped early");
        return false;
    }
    // "lists no package" is added only when nothing else went wrong, so a catalog whose every
    // header was malformed shows just those errors.
    if (sections.empty() && report.errors.empty())
        report.errors.push_back(catalogPath + ": lists no package");
    for (const Section& section : sections) checker.Check(section, entries);
    return report.errors.empty();
}

}  // namespace zavro::publish
