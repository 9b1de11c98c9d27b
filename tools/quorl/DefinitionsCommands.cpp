/*
 * Implements quorl's threat-update and firewall-update commands. Each command first sets its
 * package defaults in a DefinitionOptions. ParseDefinitionOptions then takes out the command's own
 * options and hands the rest to ParseServiceOptions; it also settles the download folder, making a
 * private one when none was given, and the target folder, and installs logging and interrupt
 * handling. The command converts the settings to UTF-16 and calls the library's update function,
 * while PrintUpdateProgress records the final state in an UpdateProgress. Report prints that state
 * and the status on standard output and turns a failure into exit status 1; usage errors give 2.
 */
#include "DefinitionsCommands.h"

#include <quorl/quorl.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "ConsoleOutput.h"
#include "DownloadFolders.h"
#include "ServiceOptions.h"
#include "WideArguments.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/Utf.h"

namespace {

using zavro::platform::Utf8ToUtf16;

// Used both in usage errors and in PrintDefinitionsHelp, so a change to the options shows in both
// places.
constexpr const char* kThreatSynopsis =
    "quorl threat-update --url URL [--definitions-folder DIR] [--download-folder DIR] [--force-full]"
    " [REQUEST OPTIONS] [PROXY OPTIONS] [--verbose]";
constexpr const char* kFirewallSynopsis =
    "quorl firewall-update --url URL --folder DIR [--download-folder DIR] [REQUEST OPTIONS] [PROXY OPTIONS]"
    " [--verbose]";

// Begins with a newline, so it prints as a separate block after the two synopsis lines of
// PrintDefinitionsHelp.
constexpr const char* kHelp = R"(
DEFINITION UPDATES
  threat-update        brings the threat definitions up to date: asks the definitions engine
                       (libtqte.so: beside the program, beside libquorl.so, or on the library
                       path) for its version, downloads the chain of packages that continues
                       from it, has the engine apply them and repeats until nothing newer is
                       offered
    --definitions-folder DIR   handed to the update     default INSTALLDIR/Definitions of
                                                        the installed product
    --download-folder DIR      where packages wait      default a fresh folder of its own
                                                        below the temporary folder, removed
                                                        at the end
    --force-full               start with a full update
    (--package defaults to ThreatDef; the engine supplies the requestor version)
  firewall-update      downloads the firewall-definition archive (RAR) the service offers and
                       unpacks it into the firewall definitions folder
    --folder DIR               the firewall definitions folder (required; made when missing)
    --download-folder DIR      where the archive waits  default a fresh folder of its own,
                                                        as for threat-update
    (--package defaults to SoftwareInstaller, --requestor-version to -1: the service is asked
     for a package only for the names Software and SoftwareInstaller, or for ThreatDef with
     --requestor-version -2)
  Both print the final progress state and the status on standard output:
    state 3 updated, 4 nothing newer (the service said so in a signed answer), 2 cancelled,
    7 failed.
  They exit with 1 when the update failed, with its cause on standard error: a service that
  does not answer (503 included), a refused manifest, a package that fails its digests or
  cannot be written, or definitions the engine did not apply. Running as root, a download
  folder that another account can change is refused.
)";

// Lives for the whole command, so a download folder made for the run still exists while the
// library call uses it and goes away only when the command returns.
struct DefinitionOptions {
    ServiceOptions service;
    std::string downloadFolder;
    // The command's own folder when none was given; it goes with what is left in it.
    std::unique_ptr<zavro::platform::PrivateTempFolder> ownDownloadFolder;
    std::string definitionsFolder;  // threat-update
    std::string firewallFolder;     // firewall-update
    bool forceFull = false;
};

// Returns 2, which separates a bad command line from a failed update (1). The problem text comes
// first so that it is the first line the user sees.
int UsageError(const char* command, const char* synopsis, const std::string& problem) {
    std::fprintf(stderr, "quorl %s: %s\nusage: %s\nquorl --help tells more.\n", command, problem.c_str(),
                 synopsis);
    return 2;
}

// The installed product's definitions folder, when the product installer recorded one.
std::optional<std::string> InstalledDefinitionsFolder() {
    using zavro::platform::RegistryKey;
    RegistryKey key;
    std::string folder;
    // A missing key, a missing value and an empty value all give nullopt, and the caller then asks
    // for --definitions-folder.
    if (RegistryKey::Open(zavro::platform::RegistryHive::LocalMachine, "Software\\VODUZad", key) != 0 ||
        key.QueryString("INSTALLDIR", folder) != 0 || folder.empty()) {
        return std::nullopt;
    }
    // Only "/" separates: a backslash is part of a name here.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Example: a recorded "/opt/prod//" loses its trailing slashes and gives
    // "/opt/prod/Definitions".
    return folder + "/Definitions";
}

// Takes the options of the definition updates out and reads the rest as request options.
bool ParseDefinitionOptions(const char* command, const char* synopsis, bool threat,
                            const std::vector<std::string>& arguments, DefinitionOptions& options,
                            int& exitCode) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Picks the string that the next argument fills. --download-folder works for both
        // commands, --definitions-folder only for threat-update and --folder only for
        // firewall-update. The other command's folder option gets nullptr here and is passed on
        // with the request options.
        std::string* target = name == "--download-folder"                ? &options.downloadFolder
                              : threat && name == "--definitions-folder" ? &options.definitionsFolder
                              : !threat && name == "--folder"            ? &options.firewallFolder
                                                                         : nullptr;
        if (target) {
            if (i + 1 >= arguments.size()) {
                exitCode = UsageError(command, synopsis, "the option " + name + " needs a value");
                return false;
            }
            *target = arguments[++i];
        } else if (threat && name == "--force-full") {
            options.forceFull = true;
        } else if (threat && name == "--requestor-version") {
            exitCode =
                UsageError(command, synopsis,
                           "--requestor-version is not taken: the definitions engine supplies the version "
                           "(use --force-full for a full update)");
            return false;
        } else {
            rest.push_back(name);
        }
    }
    std::string error;
    // Every argument this loop did not take goes here in its original order, so an unrecognised
    // option still stays next to its value. The parser's error becomes the usage problem.
    if (!ParseServiceOptions(rest, false, options.service, error)) {
        exitCode = UsageError(command, synopsis, error);
        return false;
    }
    // Without --download-folder a fresh folder is made and owned by options. Failing to make it
    // exits with 1, not 2, because the command line itself was fine. A folder that was given must
    // already exist; it is not created.
    if (options.downloadFolder.empty()) {
        std::string why;
        options.ownDownloadFolder = MakePassingDownloadFolder(why);
        if (!options.ownDownloadFolder) {
            std::fprintf(stderr, "quorl %s: no download folder can be made: %s\n", command, why.c_str());
            exitCode = 1;
            return false;
        }
        options.downloadFolder = options.ownDownloadFolder->Path();
    } else if (!IsFolder(options.downloadFolder)) {
        exitCode = UsageError(command, synopsis,
                              "the download folder \"" + options.downloadFolder + "\" does not exist");
        return false;
    }
    // The installed product's folder is only a default. It is looked up only when
    // --definitions-folder is absent, and the command is refused when no installation is recorded.
    if (threat && options.definitionsFolder.empty()) {
        const auto installed = InstalledDefinitionsFolder();
        if (!installed) {
            exitCode = UsageError(command, synopsis,
                                  "--definitions-folder is needed: no installed product is recorded");
            return false;
        }
        options.definitionsFolder = *installed;
    }
    if (!threat && options.firewallFolder.empty()) {
        exitCode = UsageError(command, synopsis, "--folder is required: the firewall definitions folder");
        return false;
    }
    // Verbosity, the library's logging callback and the signal handlers are set only after parsing
    // succeeds, so a usage error returns without touching any of them.
    SetVerbose(options.service.verbose);
    SetQuorlLoggingCallback(&PrintLogRecord);
    CancelOnInterrupt();
    return true;
}

// The words match the help text's list of final states; an unexpected state prints as "unknown"
// and does not stop the report.
const char* StateText(int32_t state) {
    switch (state) {
        case QUORL_STATE_SUCCEEDED:
            return "updated";
        case QUORL_STATE_NO_UPDATE:
            return "nothing newer";
        case QUORL_STATE_FAILED:
            return "cancelled";
        case QUORL_STATE_UPDATE_FAILED:
            return "failed";
        default:
            return "unknown";
    }
}

// Passed to the library as userData. finalState stays -1 when no final call arrives, and StateText
// then prints "unknown".
struct UpdateProgress {
    int32_t finalState = -1;
    std::string package;  // the version being downloaded
};

// Downloads show their bytes; applying shows the packages; the final state is kept.
extern "C" uint8_t PrintUpdateProgress(void* userData, const char16_t* text, int32_t state, int32_t total,
                                       uint32_t current, int32_t* flag) {
    // The cast relies on userData always being an UpdateProgress; both commands pass &progress
    // together with this function.
    auto* progress = static_cast<UpdateProgress*>(userData);
    // A change of version string closes the old progress line and names the new package, so each
    // package in a chain gets its own heading. Byte counts and the Ctrl-C cancel check are left to
    // PrintProgress.
    if (state == QUORL_STATE_DOWNLOADING) {
        const std::string version = zavro::platform::Utf16ToUtf8(text);
        if (version != progress->package) {
            EndProgressLine();
            progress->package = version;
            std::fprintf(stderr, "quorl: downloading package %s\n", version.c_str());
        }
        return PrintProgress(userData, text, state, total, current, flag);
    }
    EndProgressLine();
    // Package counts are shown only when a total is known. Returning 0 cancels the update once
    // Ctrl-C or SIGTERM was received.
    if (state == QUORL_STATE_APPLYING) {
        if (total > 0) std::fprintf(stderr, "quorl: applied %u of %d packages\n", current, total);
        return CancelRequested() ? 0 : 1;
    }
    // Any other state is taken as the final one. The package name is cleared, so a later download
    // of the same version prints its heading again.
    progress->finalState = state;
    progress->package.clear();
    return 1;
}

// The state and status lines go to standard output even on failure, before the cause goes to
// standard error. The exit code depends only on ok, not on the state.
int Report(int32_t ok, const UpdateProgress& progress, uint32_t status) {
    std::printf("state %d (%s)\nstatus %u\n", progress.finalState, StateText(progress.finalState), status);
    // A service that did not answer fails the update itself: "nothing newer" is only ever the
    // service's signed answer.
    return ok ? 0 : ReportFailure(status);
}

}  // namespace

// The package default is set before parsing so that a --package option can override it. exitCode
// starts at 2, but ParseDefinitionOptions sets it on every path that returns false.
int RunThreatUpdateCommand(const std::vector<std::string>& arguments) {
    DefinitionOptions options;
    options.service.packageName = "ThreatDef";
    int exitCode = 2;
    if (!ParseDefinitionOptions("threat-update", kThreatSynopsis, true, arguments, options, exitCode)) {
        return exitCode;
    }
    const ServiceOptions& s = options.service;
    // r and the u16strings must outlive the library call, because only their c_str() pointers are
    // passed to it.
    const WideRequest r(s);
    const std::u16string downloads = Utf8ToUtf16(options.downloadFolder);
    const std::u16string definitions = Utf8ToUtf16(options.definitionsFolder);
    UpdateProgress progress;
    uint32_t status = 0;
    int32_t ok;
    if (s.proxy) {
        const WideProxy p(*s.proxy);
        ok = ThreatUpdateViaProxy(
            p.host.c_str(), p.port, p.Authenticate(), u"", p.user.c_str(), p.password.c_str(), r.url.c_str(),
            s.product, r.appVersion.c_str(), r.siteId.c_str(), r.status.c_str(), s.stage, r.vendor.c_str(),
            r.packageName.c_str(), r.language.c_str(), r.userKey.c_str(), downloads.c_str(),
            definitions.c_str(), &status, options.forceFull ? 1 : 0, &PrintUpdateProgress, &progress);
    } else {
        ok = ThreatUpdate(r.url.c_str(), s.product, r.appVersion.c_str(), r.siteId.c_str(), r.status.c_str(),
                          s.stage, r.vendor.c_str(), r.packageName.c_str(), r.language.c_str(),
                          r.userKey.c_str(), downloads.c_str(), definitions.c_str(), &status,
                          options.forceFull ? 1 : 0, &PrintUpdateProgress, &progress);
    }
    // Closes any progress line still open on standard error before Report writes its lines.
    EndProgressLine();
    return Report(ok, progress, status);
}

int RunFirewallUpdateCommand(const std::vector<std::string>& arguments) {
    DefinitionOptions options;
    options.service.packageName = "SoftwareInstaller";
    // Both defaults are set before parsing, so the request options can override them; the help
    // text explains what -1 asks the service for.
    options.service.requestorVersion = "-1";
    int exitCode = 2;
    if (!ParseDefinitionOptions("firewall-update", kFirewallSynopsis, false, arguments, options, exitCode)) {
        return exitCode;
    }
    const ServiceOptions& s = options.service;
    const WideRequest r(s);
    const std::u16string downloads = Utf8ToUtf16(options.downloadFolder);
    const std::u16string folder = Utf8ToUtf16(options.firewallFolder);
    UpdateProgress progress;
    uint32_t status = 0;
    // The firewall update has no variant without a proxy: no host means none.
    const WideProxy p(s.proxy.value_or(ProxyOption{}));
    const int32_t ok = FirewallUpdate(
        s.proxy ? p.host.c_str() : nullptr, p.port, p.Authenticate(), u"", p.user.c_str(), p.password.c_str(),
        r.url.c_str(), s.product, r.appVersion.c_str(), r.siteId.c_str(), r.status.c_str(), s.stage,
        r.vendor.c_str(), r.packageName.c_str(), r.requestorVersion.c_str(), r.language.c_str(),
        r.userKey.c_str(), downloads.c_str(), folder.c_str(), &status, &PrintUpdateProgress, &progress);
    EndProgressLine();
    return Report(ok, progress, status);
}

// Prints the two synopses under a heading, then kHelp.
void PrintDefinitionsHelp() {
    std::printf("\nusage of the definition updates:\n  %s\n  %s\n", kThreatSynopsis, kFirewallSynopsis);
    std::fputs(kHelp, stdout);
}
