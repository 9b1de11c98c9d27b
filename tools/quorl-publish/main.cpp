// quorl-publish: turns a folder of packages and its catalog into the manifests and package
// files that a static web server offers as the update-distribution service.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "KeyFiles.h"
#include "Publisher.h"
#include "Resigner.h"
#include "Usage.h"
#include "platform/ProcessUmask.h"

namespace {

// Writes the reason and a short synopsis of all three commands on standard error. It returns 2,
// the status the help text gives for a bad command line, and every parser returns that value
// straight out of main. The synopsis here repeats kHelpText's first lines and must be changed
// together with them.
int BadCommandLine(const std::string& reason) {
    std::fprintf(
        stderr,
        "quorl-publish: %s\nusage: quorl-publish build --packages DIR --site DIR --base-url URL "
        "[--catalog FILE] [--md5-case upper|lower] [--sign-key FILE]\n"
        "                          [--nothing-newer PRODUCT/PACKAGE]...\n"
        "       quorl-publish resign --site DIR --sign-key FILE\n"
        "       quorl-publish keygen --secret-key FILE --public-key FILE\n       quorl-publish --help\n",
        reason.c_str());
    return 2;
}

// Reads argv from index 2 onward, since index 1 holds the command, as option and value pairs.
// Every option takes a value, so a trailing option with no value is refused before its name is
// checked. A repeated option keeps its last value, except --nothing-newer, which collects every
// value. Example: "build --site S --packages P" passes the loop and then returns 2 because
// --base-url is missing.
int Build(int argc, char** argv) {
    zavro::publish::BuildOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return BadCommandLine("option " + std::string(option) + " needs a value");
        const std::string value = argv[++i];
        if (option == "--packages") {
            options.packagesFolder = value;
        } else if (option == "--site") {
            options.siteFolder = value;
        } else if (option == "--base-url") {
            options.baseUrl = value;
        } else if (option == "--catalog") {
            options.catalogPath = value;
        } else if (option == "--sign-key") {
            options.signKeyPath = value;
        } else if (option == "--nothing-newer") {
            options.nothingNewer.push_back(value);
        } else if (option == "--md5-case" && (value == "upper" || value == "lower")) {
            options.md5LowerCase = value == "lower";
        } else if (option == "--md5-case") {
            return BadCommandLine("--md5-case takes upper or lower");
        } else {
            return BadCommandLine("unknown option " + std::string(option));
        }
    }
    // --catalog, --sign-key, --md5-case and --nothing-newer are optional. An explicitly empty
    // value such as --site "" also counts as missing, because emptiness is the only test.
    if (options.packagesFolder.empty() || options.siteFolder.empty() || options.baseUrl.empty())
        return BadCommandLine("build needs --packages, --site and --base-url");
    return zavro::publish::RunBuild(options);
}

// A command that takes exactly two options, each with a value, both required: the reasons of a
// bad command line, or nothing when both were given.
std::optional<std::string> ReadTwoOptions(int argc, char** argv, const char* command, const char* firstName,
                                          std::string& first, const char* secondName, std::string& second) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return "option " + std::string(option) + " needs a value";
        const std::string value = argv[++i];
        if (option == firstName) {
            first = value;
        } else if (option == secondName) {
            second = value;
        } else {
            return "unknown option " + std::string(option);
        }
    }
    // Emptiness is the only check, so an option given with an empty value is reported the same way
    // as one left out. An option given twice keeps its last value.
    if (first.empty() || second.empty())
        return std::string(command) + " needs " + firstName + " and " + secondName;
    return std::nullopt;
}

int Keygen(int argc, char** argv) {
    std::string secretKeyPath;
    std::string publicKeyPath;
    if (const auto bad = ReadTwoOptions(argc, argv, "keygen", "--secret-key", secretKeyPath, "--public-key",
                                        publicKeyPath))
        return BadCommandLine(*bad);
    return zavro::publish::RunKeygen(secretKeyPath, publicKeyPath);
}

int Resign(int argc, char** argv) {
    std::string siteFolder;
    std::string signKeyPath;
    if (const auto bad =
            ReadTwoOptions(argc, argv, "resign", "--site", siteFolder, "--sign-key", signKeyPath))
        return BadCommandLine(*bad);
    return zavro::publish::RunResign(siteFolder, signKeyPath);
}

}  // namespace

// Calls UseRootUmaskWhenRoot before any command runs, so it is in effect for every file a command
// writes. The help words are matched only as argv[1] and win even when more arguments follow. A
// command name must also be argv[1], so an option placed before it is reported as an unknown
// command.
int main(int argc, char** argv) {
    zavro::platform::UseRootUmaskWhenRoot();
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      std::strcmp(argv[1], "help") == 0)) {
        std::fputs(zavro::publish::kHelpText, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "keygen") == 0) return Keygen(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "resign") == 0) return Resign(argc, argv);
    // With no arguments the reason is "no command given"; otherwise the unrecognised first
    // argument is named in the message.
    return BadCommandLine(argc < 2 ? "no command given" : "unknown command " + std::string(argv[1]));
}
