// zavro-doc: checks a configuration document or manifest as the program reads it, and
// writes it back as the program would.
//
//   zavro-doc check TYPE FILE   prints "code N" (and the error text); exit 0 only on success
//   zavro-doc write TYPE FILE   the document as written back, UTF-8, on standard output
#include <cstdio>
#include <string>
#include <string_view>

#include "DocumentFile.h"
#include "DocumentKinds.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zavro-doc check|write TYPE FILE\n  TYPE: %s\n",
                 zavro::doc::DocumentKindNames().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string_view command = argv[1];
    if (command != "check" && command != "write") return Usage();
    const zavro::doc::DocumentKind* kind = zavro::doc::FindDocumentKind(argv[2]);
    if (!kind) return Usage();
    zavro::doc::DocumentFile file;
    if (!zavro::doc::ReadDocumentFile(argv[3], file)) {
        std::fprintf(stderr, "zavro-doc: cannot read %s\n", argv[3]);
        return 2;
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
