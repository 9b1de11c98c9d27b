// zavro-doc: checks a configuration document or manifest as the program reads it, and
// writes it back as the program would.
//
//   zavro-doc check TYPE FILE   prints "code N" (and the error text); exit 0 only on success
//   zavro-doc write TYPE FILE   the document as written back, UTF-8, on standard output
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "DocumentFile.h"
#include "DocumentKinds.h"
#include "platform/ProcessUmask.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(
        to,
        "Usage: zavro-doc check|write TYPE FILE\n"
        "  check   reads FILE as the program reads a TYPE document and prints the binding code\n"
        "          (\"code 0\" when it is sound, else the code and the error text); exit 1 when not\n"
        "  write   prints the document on standard output as the program writes it back (UTF-8)\n"
        "  TYPE    %s\n"
        "  FILE    at most %zu MiB\n",
        zavro::doc::DocumentKindNames().c_str(), zavro::doc::kMaxDocumentBytes >> 20);
}

int Usage() {
    PrintUsage(stderr);
    return 2;
}

int Run(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 4) return Usage();
    const std::string_view command = argv[1];
    if (command != "check" && command != "write") return Usage();
    const zavro::doc::DocumentKind* kind = zavro::doc::FindDocumentKind(argv[2]);
    if (!kind) return Usage();
    zavro::doc::DocumentFile file;
    std::string reason;
    if (!zavro::doc::ReadDocumentFile(argv[3], file, reason)) {
        std::fprintf(stderr, "zavro-doc: cannot read %s: %s\n", argv[3], reason.c_str());
        return 1;
    }

    const bool write = command == "write";
    std::string output, error_text;
    int code = 0;
    const bool ok = kind->read_and_write(file, write, output, code, error_text);
    std::FILE* report = write ? stderr : stdout;
    if (!write || !ok) {
        std::fprintf(report, "code %d\n", code);
        if (!ok) std::fputs(error_text.c_str(), report);
    }
    if (ok && write) std::fwrite(output.data(), 1, output.size(), stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        // Out of memory for a document near the size limit, or the like: said, not a crash.
        std::fprintf(stderr, "zavro-doc: %s\n", e.what());
        return 1;
    }
}
