/*
 * Reads and changes the two Ravenring attributes of the service configuration document by running
 * tqam, editing the XML as text with regular expressions. StoredRavenringChoice fetches the
 * document with get-config and reads both attributes. StoreRavenringChoice fetches it too,
 * rewrites or inserts the two attributes, writes the result to a file and hands that file to
 * set-config. Every other part of the document therefore goes back as it was read.
 */
#include "RavenringChoice.h"

#include <regex>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "TempFolder.h"

namespace zavro::test {

namespace {

constexpr const char* kOptIn = "OptInToRavenring";
constexpr const char* kUploadFiles = "OptInToRavenringUploadFiles";

std::regex AttributePattern(const std::string& name) {
    // The word boundary and the =" suffix keep names apart: the pattern for OptInToRavenring does
    // not match OptInToRavenringUploadFiles="…", because Upload follows the name instead of =.
    return std::regex("\\b" + name + "=\"([^\"]*)\"");
}

// An attribute the document leaves out has its default, false.
bool BooleanAttribute(const std::string& document, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(document, match, AttributePattern(name))) return false;
    // Only the exact values true and 1 count, so TRUE or yes read as false.
    return match[1] == "true" || match[1] == "1";
}

void SetAttribute(std::string& document, const std::string& name, bool value) {
    const std::string attribute = name + "=\"" + (value ? "true" : "false") + "\"";
    const std::regex pattern = AttributePattern(name);
    if (std::regex_search(document, pattern)) {
        // Every occurrence is replaced, and the rest of the document keeps its text.
        document = std::regex_replace(document, pattern, attribute);
        return;
    }
    const std::string element = "<ServiceConfig";
    const size_t at = document.find(element);
    // An absent attribute goes right after the element name: <ServiceConfig x="1"> becomes
    // <ServiceConfig OptInToRavenring="true" x="1">. Without that element, the document stays
    // unchanged.
    if (at != std::string::npos) document.insert(at + element.size(), " " + attribute);
}

ProgramOutput Tqam(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{BuildProgram("tqam")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Standard output and error come back apart, so the callers' error reasons carry only tqam's
    // error text.
    return RunProgramSeparately(argv);
}

std::optional<std::string> ServiceDocument(std::string& error) {
    const ProgramOutput read = Tqam({"get-config", "service"});
    if (read.exitCode != 0) {
        error = "tqam get-config service: " + read.err;
        return std::nullopt;
    }
    return read.out;
}

}  // namespace

void PrintTo(const RavenringChoice& choice, std::ostream* out) {
    *out << "{" << kOptIn << "=" << choice.optIn << ", " << kUploadFiles << "=" << choice.uploadFiles << "}";
}

std::optional<RavenringChoice> StoredRavenringChoice(std::string& error) {
    const std::optional<std::string> document = ServiceDocument(error);
    if (!document) return std::nullopt;
    return RavenringChoice{BooleanAttribute(*document, kOptIn), BooleanAttribute(*document, kUploadFiles)};
}

bool StoreRavenringChoice(const RavenringChoice& choice, const std::string& folder, std::string& error) {
    std::optional<std::string> document = ServiceDocument(error);
    if (!document) return false;
    SetAttribute(*document, kOptIn, choice.optIn);
    SetAttribute(*document, kUploadFiles, choice.uploadFiles);
    const std::string file = folder + "/ServiceConfig-with-ravenring.xml";
    if (!WriteFile(file, *document)) {
        error = "cannot write " + file;
        return false;
    }
    const ProgramOutput stored = Tqam({"set-config", "service", file});
    if (stored.exitCode != 0) {
        error = "tqam set-config service: " + stored.err;
        return false;
    }
    return true;
}

}  // namespace zavro::test
