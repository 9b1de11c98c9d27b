// A scripted definitions engine for the tests of the threat update: built as libtqte.so beside
// the test program, which the update then loads first. Its answers come from the folder named
// by TQTE_SCRIPT_DIR:
//   version   the version it reports (no file: the version query fails); "ok" sets it to the
//             number the last applied file's name ends in (defs-102.bin -> 102)
//   answers   one answer per apply call, in order: ok, corrupt (error code 1), copy-failed
//             (error code 2); when the list is used up: ok
//   calls     written by the engine: "version" or "apply FILES" (with "missing" when a listed
//             file did not exist) per call
// Before answering, an apply reports each file as applied through the callback; a zero answer
// stops it (a success, as the reference engine does).

#define TQTE_BUILDING_ENGINE
#include <quorl/tqte.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Utf.h"

namespace {

std::string ScriptFile(const char* name) {
    const char* dir = std::getenv("TQTE_SCRIPT_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

std::string Read(const std::string& path, bool& exists) {
    std::ifstream in(path);
    exists = static_cast<bool>(in);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text, bool append = false) {
    std::ofstream out(path, append ? std::ios::app : std::ios::trunc);
    out << text;
}

std::string NextAnswer() {
    bool exists = false;
    const std::string answers = Read(ScriptFile("answers"), exists);
    std::istringstream lines(answers);
    std::string first, rest, line;
    std::getline(lines, first);
    while (std::getline(lines, line)) rest += line + "\n";
    Write(ScriptFile("answers"), rest);
    return first.empty() ? "ok" : first;
}

}  // namespace

extern "C" {

TQTE_API int32_t TQCSGetDefVersionW(char16_t* version, int32_t versionChars) {
    Write(ScriptFile("calls"), "version\n", true);
    bool exists = false;
    std::string text = Read(ScriptFile("version"), exists);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!exists || static_cast<int32_t>(text.size()) >= versionChars) return 0;
    for (size_t i = 0; i < text.size(); ++i) version[i] = static_cast<char16_t>(text[i]);
    version[text.size()] = u'\0';
    return 1;
}

TQTE_API int32_t TQCSApplyDefinitionUpdateW(const char16_t* files, TQCSProgressCallback progress,
                                            void* context) {
    const std::string list = zavro::platform::Utf16ToUtf8(files);
    std::vector<std::string> paths;
    std::istringstream parts(list);
    bool allThere = true;
    for (std::string path; std::getline(parts, path, '|');) {
        struct stat st {};
        allThere = allThere && ::stat(path.c_str(), &st) == 0;
        paths.push_back(path);
    }
    Write(ScriptFile("calls"), "apply " + list + (allThere ? "" : " missing") + "\n", true);

    const std::string answer = NextAnswer();
    TQCSUpdateProgress record{};
    record.context = context;
    record.total = static_cast<int32_t>(paths.size());
    if (answer == "corrupt" || answer == "copy-failed") {
        const std::u16string text =
            answer == "corrupt" ? u"definitions are corrupt (scripted)" : u"copy failed (scripted)";
        record.errorCode = answer == "corrupt" ? TQCS_ERROR_DEFINITIONS_CORRUPT : TQCS_ERROR_COPY_FAILED;
        record.errorText = text.c_str();
        if (progress) progress(&record);
        return 0;
    }
    std::string reached;
    for (size_t i = 0; i < paths.size(); ++i) {
        reached = paths[i];
        record.completed = static_cast<int32_t>(i + 1);
        if (progress && !progress(&record)) break;
    }
    const size_t dash = reached.rfind('-');
    const size_t dot = reached.rfind('.');
    if (dash != std::string::npos && dot != std::string::npos && dot > dash) {
        Write(ScriptFile("version"), reached.substr(dash + 1, dot - dash - 1));
    }
    return 1;
}

}  // extern "C"
