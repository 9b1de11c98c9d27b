// zavro-rar-write: writes a RAR 4 archive with stored entries from files, for the demo and
// the benchmarks (no program in the distribution writes RAR).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RarWriter.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // A missing first argument reads as empty, so a call with no arguments falls through to the
    // usage error with status 2.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::printf(
            "usage: zavro-rar-write ARCHIVE.rar PATH...\n"
            "  Writes a RAR 4 archive with stored (uncompressed) entries. A file is stored under its\n"
            "  name; a folder's files and subfolders are stored under their paths below it.\n"
            "EXIT STATUS: 0 written, 1 failed, 2 bad command line.\n");
        return 0;
    }
    // At least the archive path and one input path are needed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: zavro-rar-write ARCHIVE.rar PATH...\n");
        return 2;
    }
    std::vector<zavro::test::RarEntry> entries;
    for (int i = 2; i < argc; ++i) {
        const fs::path path = argv[i];
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            // A file given directly is stored under its last path part only: /tmp/in/a.txt becomes
            // a.txt.
            entries.push_back({path.filename().string(), zavro::test::ReadFile(path.string())});
        } else if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::recursive_directory_iterator(path, ec))
                found.push_back(entry.path());
            // Sorting makes the entry order independent of the directory iteration order. It also
            // puts each folder before its contents, since a path sorts before the paths below it.
            std::sort(found.begin(), found.end());
            for (const fs::path& item : found) {
                // Names are relative to the given folder: with docs given, docs/img/a.png is
                // stored as img/a.png, and docs itself gets no entry.
                const std::string name = fs::relative(item, path).string();
                // Anything that is neither a folder nor a regular file is left out without a
                // message.
                if (fs::is_directory(item)) {
                    entries.push_back({name, {}, zavro::test::RarEntry::Kind::Folder});
                } else if (fs::is_regular_file(item)) {
                    entries.push_back({name, zavro::test::ReadFile(item.string())});
                }
            }
        } else {
            std::fprintf(stderr, "zavro-rar-write: %s is neither a file nor a folder\n", argv[i]);
            return 1;
        }
    }
    // Sizes are checked only after every input is read and before WriteRarArchive is called, so an
    // oversized input leaves no archive written.
    for (const auto& entry : entries) {
        // Stored entries keep their sizes in 32 bits.
        if (entry.data.size() > 0xFFFFFFFFu) {
            std::fprintf(stderr, "zavro-rar-write: %s is larger than 4 GiB, which this writer cannot store\n",
                         entry.name.c_str());
            return 1;
        }
    }
    if (!zavro::test::WriteRarArchive(argv[1], entries)) {
        std::fprintf(stderr, "zavro-rar-write: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
