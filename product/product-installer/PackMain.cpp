// product-pack: makes the product package from the installer program and a payload folder.

#include <iostream>
#include <string>
#include <vector>

#include "PackageWriter.h"

namespace {

constexpr const char* kHelp =
    R"(product-pack: makes the ZAVRO product package (the file served as "Software").

USAGE
  product-pack --program FILE --payload DIR --output FILE
  product-pack --help

  --program FILE   the bare installer program without its debugging data: the build's own
                   packages use build/product-package/product-installer, a copy of
                   build/bin/product-installer made with "strip --strip-debug" (build/bin's
                   copy keeps about 10 MB of debugging data that the package would carry along)
  --payload DIR    the payload folder: package.ini, files/ (installed below INSTALLDIR) and
                   system/ (tqamd.service with @INSTALLDIR@ for the install folder, and
                   com.ostrel.TQAM.conf)
  --output FILE    the package to write; written under FILE.part and renamed when complete

EXIT STATUS
  0 written, 1 failed (the reason on standard error), 2 bad command line.
)";

// Every command-line problem ends here and yields exit status 2, as the help text promises.
int Usage(const std::string& problem) {
    std::cerr << "product-pack: " << problem << "\nproduct-pack --help tells more.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is left out, so args holds only the options.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string program, payload, output;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help is acted on only when the loop reaches it: an unknown argument placed before it
        // returns status 2 first.
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        // target names the string that the next argument fills; an option given twice keeps its
        // last value.
        std::string* target = arg == "--program"   ? &program
                              : arg == "--payload" ? &payload
                              : arg == "--output"  ? &output
                                                   : nullptr;
        if (!target) return Usage("unknown argument: " + arg);
        // A trailing option with no value is refused here, before any read past the end of args.
        if (i + 1 == args.size()) return Usage(arg + " needs a value");
        *target = args[++i];
    }
    // An option given an explicitly empty value also counts as missing.
    if (program.empty() || payload.empty() || output.empty())
        return Usage("--program, --payload and --output are needed");
    std::string error;
    // WritePackage's own error text goes to standard error, and the exit status is 1.
    if (!zavro::product::WritePackage(program, payload, output, error)) {
        std::cerr << "product-pack: " << error << "\n";
        return 1;
    }
    return 0;
}
