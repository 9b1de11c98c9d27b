// A definitions engine whose answers a test chooses: libtqte.so, written against quorl/tqte.h and
// loaded by the product service and the update client exactly like the real engine. Every answer
// comes from the environment of the process that loads it:
//
//   TQTE_SCRIPT_VERSION       version text of TQCSGetDefVersionW (default "0"); "fail" makes the
//                             call return 0. A CatID.vdx in TQTE_SCRIPT_DEFINITIONS wins over it.
//   TQTE_SCRIPT_DEFINITIONS   a definitions folder: a successful apply writes CatID.vdx there,
//                             holding TQTE_SCRIPT_NEW_VERSION, and later version calls read it
//                             back, so state lives on disk as with the real engine.
//   TQTE_SCRIPT_NEW_VERSION   the version an apply leaves (default: the old version + 1);
//                             "file-name" takes the number the last listed file's name ends in
//                             (defs-102.bin -> 102), so that a chain of packages is followed.
//   TQTE_SCRIPT_STEPS         progress records per apply (default 1): completed 1..N of total N,
//                             reload set on the last one.
//   TQTE_SCRIPT_STEP_DELAY_MS pause before each progress record (default 0).
//   TQTE_SCRIPT_ERROR_CODE    comma-separated codes, one per apply call of the test (the last
//                             one repeats; default 0). 0 applies; another code is reported once
//                             through the callback with TQTE_SCRIPT_ERROR_TEXT (default
//                             "scripted engine failure") after the progress steps, and the call
//                             returns 0 without touching the definitions.
//   TQTE_SCRIPT_CALLS         a file to which every call appends one line, "version" or
//                             "apply <files>"; the number of earlier apply lines picks the entry
//                             of TQTE_SCRIPT_ERROR_CODE. Without it every apply is the first.
//
// Every file named in the list must exist; a missing one is reported as code 1 (corrupt) with
// the text "Cannot open <path>". A progress callback that answers 0 stops the apply, which then
// succeeds as the reference engine does: the definitions change only when the stop came with the
// last record, that is after everything was applied.

#define TQTE_BUILDING_ENGINE 1
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorl/tqte.h"

namespace {

std::string Env(const char* name, const std::string& fallback = {}) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

long EnvNumber(const char* name, long fallback) {
    std::string text = Env(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' ? value : fallback;
}

// The engine's own text is ASCII (versions, error texts, paths named by tests); anything wider
// is passed through code unit by code unit.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        char16_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void RecordCall(const std::string& line) {
    std::string path = Env("TQTE_SCRIPT_CALLS");
    if (path.empty()) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

int EarlierApplyCalls() {
    std::string path = Env("TQTE_SCRIPT_CALLS");
    if (path.empty()) return 0;
    std::ifstream in(path);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("apply", 0) == 0) ++count;
    return count;
}

std::string CatalogPath() {
    std::string folder = Env("TQTE_SCRIPT_DEFINITIONS");
    return folder.empty() ? std::string() : folder + "/CatID.vdx";
}

std::string CurrentVersion() {
    std::string catalog = CatalogPath();
    if (!catalog.empty()) {
        std::ifstream in(catalog);
        std::string version;
        if (in && std::getline(in, version) && !version.empty()) return version;
    }
    return Env("TQTE_SCRIPT_VERSION", "0");
}

int32_t ErrorCodeForCall(int call) {
    std::stringstream list(Env("TQTE_SCRIPT_ERROR_CODE", "0"));
    std::vector<int32_t> codes;
    for (std::string item; std::getline(list, item, ',');) codes.push_back(std::atoi(item.c_str()));
    if (codes.empty()) return 0;
    return codes[std::min<size_t>(call, codes.size() - 1)];
}

std::vector<std::string> SplitFiles(const std::string& files) {
    std::vector<std::string> names;
    std::stringstream list(files);
    for (std::string name; std::getline(list, name, '|');)
        if (!name.empty()) names.push_back(name);
    return names;
}

int32_t Report(TQCSProgressCallback progress, TQCSUpdateProgress& record) {
    return progress ? progress(&record) : 1;
}

int32_t Fail(TQCSProgressCallback progress, TQCSUpdateProgress& record, int32_t code,
             const std::string& text) {
    std::u16string wide = Widen(text);
    record.errorCode = code;
    record.errorText = wide.c_str();
    Report(progress, record);
    return 0;
}

// "defs-102.bin" -> "102"; empty when the name does not end in a number.
std::string NameVersion(const std::string& path) {
    const size_t dash = path.rfind('-');
    const size_t dot = path.rfind('.');
    if (dash == std::string::npos || dot == std::string::npos || dot <= dash + 1) return {};
    return path.substr(dash + 1, dot - dash - 1);
}

std::string NewVersion(const std::vector<std::string>& files) {
    const std::string chosen = Env("TQTE_SCRIPT_NEW_VERSION");
    if (chosen == "file-name") return files.empty() ? std::string() : NameVersion(files.back());
    if (!chosen.empty()) return chosen;
    return std::to_string(std::strtoul(CurrentVersion().c_str(), nullptr, 10) + 1);
}

bool WriteCatalog(const std::string& version) {
    std::string catalog = CatalogPath();
    if (catalog.empty()) return true;
    std::string temporary = catalog + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << version << '\n';
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), catalog.c_str()) == 0;
}

}  // namespace

extern "C" TQTE_API int32_t TQCSGetDefVersionW(char16_t* version, int32_t versionChars) {
    RecordCall("version");
    std::string text = CurrentVersion();
    if (text == "fail" || !version || versionChars <= static_cast<int32_t>(text.size())) return 0;
    std::u16string wide = Widen(text);
    std::copy(wide.begin(), wide.end(), version);
    version[wide.size()] = u'\0';
    return 1;
}

extern "C" TQTE_API int32_t TQCSApplyDefinitionUpdateW(const char16_t* files, TQCSProgressCallback progress,
                                                       void* context) {
    std::string list = Narrow(files);
    int call = EarlierApplyCalls();
    RecordCall("apply " + list);

    TQCSUpdateProgress record{};
    record.context = context;
    const std::vector<std::string> names = SplitFiles(list);
    for (const std::string& name : names)
        if (::access(name.c_str(), R_OK) != 0)
            return Fail(progress, record, TQCS_ERROR_DEFINITIONS_CORRUPT, "Cannot open " + name);

    long steps = std::max(1L, EnvNumber("TQTE_SCRIPT_STEPS", 1));
    long delay = std::max(0L, EnvNumber("TQTE_SCRIPT_STEP_DELAY_MS", 0));
    int32_t code = ErrorCodeForCall(call);
    for (long step = 1; step <= steps; ++step) {
        if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        record.completed = static_cast<int32_t>(step);
        record.total = static_cast<int32_t>(steps);
        record.reload = code == 0 && step == steps;
        if (!Report(progress, record) && step < steps) return 1;
    }
    if (code != 0)
        return Fail(progress, record, code, Env("TQTE_SCRIPT_ERROR_TEXT", "scripted engine failure"));

    if (!WriteCatalog(NewVersion(names)))
        return Fail(progress, record, TQCS_ERROR_COPY_FAILED, "Cannot write " + CatalogPath());
    return 1;
}
