/*
 * Holds quorl's synopses and help text and prints them: PrintHelp writes the synopses and the full
 * text to standard output, while PrintUsage and PrintCommandUsage write short forms to standard
 * error for bad command lines. kUsages lists only fetch, next-version and download, so the same
 * synopses serve the help and the error paths.
 */
#include "Usage.h"

#include <cstdio>
#include <cstring>

namespace {

struct CommandUsage {
    const char* command;
    const char* synopsis;
};

// One entry per command; PrintCommandUsage matches the command member exactly, so a command
// missing here gets only the closing hint line.
constexpr CommandUsage kUsages[] = {
    {"fetch",
     "quorl fetch URL [--out FILE] [--proxy HOST:PORT] [--proxy-user USER] [--proxy-password PASSWORD]"
     " [--verbose]"},
    {"next-version", "quorl next-version --url URL [REQUEST OPTIONS] [PROXY OPTIONS] [--verbose]"},
    {"download", "quorl download --url URL [--folder DIR] [REQUEST OPTIONS] [PROXY OPTIONS] [--verbose]"},
};

// The text begins with a newline, so a blank line separates it from the synopses PrintHelp writes
// first. Its defaults must be kept in step with ServiceOptions' member initializers, and its exit
// statuses with the commands' return values.
constexpr const char* kHelp = R"(
quorl: the update service's client from the command line, for support engineers and tests.

COMMANDS
  fetch URL            one GET of URL: the body on standard output, or into FILE with --out
  next-version         asks the update service for the next version of a package and prints it
                       (nothing when no newer version is offered)
  download             downloads the package the service offers into the download folder,
                       checks its MD5 and prints the file's path (nothing when there is none)

next-version and download go through libquorl, as the other product components do.

REQUEST OPTIONS (next-version, download; defaults are the installer's)
  --url URL                    the service endpoint, the part before "?" (required)
  --product N                  product id                       default 411
  --app-version TEXT           application version              default 5.0.0
  --site-id TEXT               site id                          default 000
  --status TEXT                status                           default empty
  --stage N                    stage                            default 0
  --vendor TEXT                vendor                           default Caldorn
  --package NAME               package name                     default Software
  --language TEXT              language                         default EN
  --user-key TEXT              user key                         default empty
  --requestor-version TEXT     the requestor's package version  default 5.0.0
  --folder DIR                 download only: where the package is saved
                               default a fresh folder quorl-download.XXXXXX of its own
                               (mode 0700) below the temporary folder ($TEMP, $TMPDIR or /tmp)

PROXY OPTIONS
  --proxy HOST:PORT            send the requests through this HTTP proxy
  --proxy-user USER            basic credentials, sent when the proxy asks for them
  --proxy-password PASSWORD

OTHER OPTIONS
  --verbose, -v                print the client's log records on standard error
  --help, -h                   print this help

OUTPUT
  Progress (bytes and percentage) and messages go to standard error; the version or the
  downloaded file's path goes to standard output. A failure prints its reason (the client's
  error records) and ends with "quorl: failed, status N", N being the last HTTP status (0 when
  no answer came), 503 after a failed read, or the status plus 10000 after a cancel.
  Ctrl-C cancels a transfer cleanly: a package download leaves nothing in the folder.
  Only http:// and https:// URLs are accepted.

EXIT STATUS
  0 success (also when nothing newer is offered), 1 the operation failed, 2 bad command line.
)";

// "Usage: first\n   or: second...": the form readers of help texts (and help2man) expect.
void PrintSynopses(std::FILE* to) {
    // The first synopsis is led by "Usage:" and each later one by "   or:", whose width lines the
    // synopses up under each other.
    const char* lead = "Usage:";
    for (const CommandUsage& usage : kUsages) {
        std::fprintf(to, "%s %s\n", lead, usage.synopsis);
        lead = "   or:";
    }
}

}  // namespace

// The definitions commands' help is printed separately by the caller after this.
void PrintHelp() {
    PrintSynopses(stdout);
    std::fputs(kHelp, stdout);
}

// Used when no command or an unknown one is given.
void PrintUsage() {
    PrintSynopses(stderr);
    std::fprintf(stderr, "quorl --help tells more.\n");
}

// An unknown command prints no synopsis, only the pointer to --help.
void PrintCommandUsage(const char* command) {
    for (const CommandUsage& usage : kUsages) {
        if (std::strcmp(usage.command, command) == 0) std::fprintf(stderr, "Usage: %s\n", usage.synopsis);
    }
    std::fprintf(stderr, "quorl --help tells more.\n");
}
