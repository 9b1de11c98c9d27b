/*
 * Holds tqam's command-line texts. The synopsis is shared by the full help and by the reminder
 * shown after a bad command line. PrintHelp writes the synopsis and the help to standard output.
 * PrintUsage writes only the synopsis and a hint about --help to standard error.
 */
#include "Usage.h"

#include <cstdio>

namespace {

// Each command in main's table should appear here and in kHelp, since neither text is generated
// from that table.
constexpr const char* kSynopsis = R"(Usage: tqam status
   or: tqam get-config service|scan|software-update|email
   or: tqam set-config service|scan|email FILE
   or: tqam scan
   or: tqam apply-defs FILE
   or: tqam enable-ap
   or: tqam def-version
   or: tqam defs-fresh
   or: tqam reset-firewall
   or: tqam install-folder
)";

// The leading newline leaves a blank line after the synopsis when PrintHelp prints both texts. The
// time-out figures are only stated here; nothing in this file enforces them.
constexpr const char* kHelp = R"(
tqam: the product service's operations from the command line, for support engineers and
scripts. It talks to the service (com.ostrel.TQAM) exactly as the installer does.

COMMANDS
  status            whether the service runs and answers, its install folder and definitions
  get-config KIND   prints the KIND configuration document the service holds
  set-config KIND FILE
                    hands the document in FILE (UTF-8 or UTF-16 with a byte-order mark) to the
                    service, which checks it and stores it
  scan              scans the running processes, printing the scan events as they arrive
  apply-defs FILE   applies the definitions package FILE, printing the merge events
  enable-ap         turns active protection on
  def-version       prints the local definitions version and date
  defs-fresh        prints "fresh" or "stale"
  reset-firewall    resets the firewall to its defaults in simple mode
  install-folder    prints the service's install folder

  KIND is service, scan, software-update (get-config only) or email.

OPTIONS
  --timeout SECONDS  scan and apply-defs: give up after this long (default 600)
  --help, -h         print this help

Every call to the service is bounded (2 s for the liveness check, 3 s to reach an object,
10 s for any other call), so tqam answers even when the service hangs. scan and apply-defs
also end, with a failure, when the service goes away while they wait.

ENVIRONMENT
  ZAVRO_SERVICE_BUS  the address of the service's bus (default: the system bus)

EXIT STATUS
  0 success, 1 the operation failed (the reason on standard error), 2 bad command line.
)";

}  // namespace

// fputs adds no newline; both strings already end with one.
void PrintHelp() {
    std::fputs(kSynopsis, stdout);
    std::fputs(kHelp, stdout);
}

void PrintUsage() {
    std::fputs(kSynopsis, stderr);
    std::fputs("tqam --help tells more.\n", stderr);
}
