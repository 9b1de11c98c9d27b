// tqte-pack: makes definitions packages for the reference engine and shows what one holds.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tqte/DefinitionPackage.h"

namespace {

namespace fs = std::filesystem;
using namespace zavro::tqte;

// Printed after every command-line problem, on standard error with exit status 2.
constexpr const char* kUsage =
    "usage:\n"
    "  tqte-pack full --version N --date YYYY-MM-DD --out FILE DIR\n"
    "  tqte-pack incremental --from N --version M --date YYYY-MM-DD --out FILE [--remove NAME]... [DIR]\n"
    "  tqte-pack show FILE\n"
    "tqte-pack --help tells more.\n";

constexpr const char* kHelp =
    R"(tqte-pack: makes definitions packages for the reference definitions engine (libtqte.so).

USAGE
  tqte-pack full --version N --date YYYY-MM-DD --out FILE DIR
      A full package of version N: every regular file directly in DIR becomes a definitions
      file. Applied, it replaces all installed definitions.
  tqte-pack incremental --from N --version M --date YYYY-MM-DD --out FILE [--remove NAME]... [DIR]
      An incremental package that takes definitions of version N to version M (M > N > 0):
      every regular file directly in DIR is added or replaced, each --remove NAME removes a file.
  tqte-pack show FILE
      Prints the kind, versions, date and entries of a package after checking its checksum.

File names must be 1 to 255 of A-Z a-z 0-9 . _ - and not start with "."; "CatID.vdx" is the
engine's own. The package is written under a temporary name and renamed into place. The
format is described in product/tqte/README.md.

EXIT STATUS
  0 done, 1 failed (the reason on standard error), 2 bad command line.
)";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "tqte-pack: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

int Failed(const std::string& problem) {
    std::fprintf(stderr, "tqte-pack: %s\n", problem.c_str());
    return 1;
}

// At most 9 digits keeps atoi within int32_t (999999999 fits), and only ASCII digits are allowed,
// so signs, blanks and "0" are all refused.
bool ReadVersion(const std::string& text, int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return value > 0;
}

// Reader::Open is what checks the checksum, so a header printed here has already passed it, hence
// the fixed "(valid)".
int Show(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return Usage("show takes one package file");
    PackageReader reader;
    std::string error;
    if (!reader.Open(arguments[0], error)) return Failed(error);
    const PackageHeader& header = reader.header();
    std::printf("kind: %s\n", header.kind == PackageKind::Full ? "full" : "incremental");
    if (header.kind == PackageKind::Incremental) std::printf("from: %d\n", header.baseVersion);
    std::printf("version: %d\ndate: %s\nchecksum: %s (valid)\n", header.version,
                FormatDate(header.date).c_str(), HexDigest(header.checksum).c_str());
    PackageReader::Entry entry;
    // Next returns false both at the end and on a failure; error stays empty only at a normal end.
    while (reader.Next(entry, error)) {
        if (entry.op == EntryOp::Remove) {
            std::printf("remove %s\n", entry.name.c_str());
            continue;
        }
        std::printf("put %s %llu\n", entry.name.c_str(), static_cast<unsigned long long>(entry.size));
        // The data of a put entry is read through with a sink that discards it, so a read failure
        // in any entry ends with status 1 after the lines already printed.
        if (!reader.ReadData(
                entry, [](const char*, size_t) { return true; }, error))
            return Failed(error);
    }
    return error.empty() ? 0 : Failed(error);
}

int Pack(bool full, const std::vector<std::string>& arguments) {
    std::string out, date, from, version, folder;
    std::vector<std::string> removals;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // --from is recognised only for incremental packages. In a full command it falls to the
        // "-" branch below and is an unknown option, and so is --remove.
        std::string* target = name == "--out"               ? &out
                              : name == "--date"            ? &date
                              : name == "--version"         ? &version
                              : (!full && name == "--from") ? &from
                                                            : nullptr;
        // An option given twice keeps its last value, while each --remove adds to the list.
        if (target || (!full && name == "--remove")) {
            // An option as the last word has no value. A following word is taken as the value even
            // when it begins with "-".
            if (i + 1 >= arguments.size()) return Usage("the option " + name + " needs a value");
            if (target) {
                *target = arguments[++i];
            } else {
                removals.push_back(arguments[++i]);
            }
        } else if (name.starts_with("-")) {
            // Any other word that begins with "-" is refused, so a folder name cannot start with
            // "-".
            return Usage("unknown option " + name);
        } else if (folder.empty()) {
            // Only one folder is allowed; a second plain word is a usage error.
            folder = name;
        } else {
            return Usage("unexpected argument " + name);
        }
    }
    // base stays 0 for a full package, and that is what the writer is given as its base version.
    int32_t produced = 0, base = 0;
    uint32_t day = 0;
    if (out.empty()) return Usage("--out is required");
    if (!ReadVersion(version, produced))
        return Usage("--version takes a whole number above 0, not \"" + version + "\"");
    if (!ParseDate(date, day)) return Usage("--date takes a date as YYYY-MM-DD, not \"" + date + "\"");
    if (!full) {
        if (!ReadVersion(from, base))
            return Usage("--from takes a whole number above 0, not \"" + from + "\"");
        // --from 5 --version 5 is refused; --from 5 --version 6 passes.
        if (base >= produced) return Usage("--version must be above --from");
        // An incremental package may be only removals, only files, or both, but not empty.
        if (folder.empty() && removals.empty())
            return Usage("an incremental package needs a folder or --remove");
    } else if (folder.empty()) {
        return Usage("a full package needs the folder of its files");
    }

    std::vector<fs::path> files;
    if (!folder.empty()) {
        std::error_code ec;
        // A missing folder and a path that is not a folder both end here with status 1.
        if (!fs::is_directory(folder, ec)) return Failed("the folder " + folder + " does not exist");
        // Only regular files directly in the folder are taken; subfolders are not entered, and an
        // iteration failure leaves ec set for the check after the loop.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (ec) return Failed("the folder " + folder + " cannot be read: " + ec.message());
        // Sorting by path makes the entry order the same on every run, whatever order the file
        // system lists them in.
        std::sort(files.begin(), files.end());
    }
    PackageWriter writer;
    std::string error;
    if (!writer.Open(out, full ? PackageKind::Full : PackageKind::Incremental, base, produced, day, error)) {
        return Failed(error);
    }
    // Each entry is named by the file name alone, while its data is read from the full path. Every
    // put entry is written before any removal.
    for (const fs::path& file : files) {
        if (!writer.AddFile(file.filename().string(), file.string(), error)) return Failed(error);
    }
    for (const std::string& name : removals) {
        if (!writer.AddRemoval(name, error)) return Failed(error);
    }
    // A failure at any step ends with status 1 at once, without Close; Close's own failure is
    // reported the same way.
    if (!writer.Close(error)) return Failed(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The words after the command; with no command the range is empty.
    const std::vector<std::string> arguments(argv + (argc > 1 ? 2 : 1), argv + argc);
    if (argc < 2) return Usage("a command is needed");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // "--help" or "-h" anywhere after the command prints the help and exits 0, before the command
    // is checked. This holds even where the word would be an option's value.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    if (command == "full") return Pack(true, arguments);
    if (command == "incremental") return Pack(false, arguments);
    // show gets the remaining words, and they must be exactly one file.
    if (command == "show") return Show(arguments);
    return Usage("unknown command \"" + command + "\"");
}
