/*
 * Runs quorl next-version and download. ReadOptions parses and validates the command line, and
 * only then sets up verbosity, log printing and interrupt cancelling. WideRequest and WideProxy
 * convert the values to UTF-16, and each command hands them, with fixed-size result buffers, to
 * one libquorl C call. An empty result buffer after success means nothing newer is offered;
 * results go to standard output and messages to standard error.
 */
#include "ServiceCommands.h"

#include <quorl/quorl.h>
#include <sys/stat.h>

#include <cstdio>

#include "ConsoleOutput.h"
#include "DownloadFolders.h"
#include "ServiceOptions.h"
#include "Usage.h"
#include "WideArguments.h"
#include "platform/KnownFolders.h"
#include "platform/Utf.h"

namespace {

using zavro::platform::Utf16ToUtf8;
using zavro::platform::Utf8ToUtf16;

// Capacities, in char16_t units, of the buffers the C calls fill; each is passed alongside its
// buffer.
constexpr uint32_t kVersionChars = 1024;
constexpr uint32_t kPathChars = 4096;

bool ReadOptions(const char* command, const std::vector<std::string>& arguments, bool withFolder,
                 ServiceOptions& options) {
    std::string error;
    if (ParseServiceOptions(arguments, withFolder, options, error)) {
        SetVerbose(options.verbose);
        SetQuorlLoggingCallback(&PrintLogRecord);
        CancelOnInterrupt();
        return true;
    }
    // Bad usage prints the parser's error and that command's synopsis; callers turn false into
    // exit status 2.
    std::fprintf(stderr, "quorl %s: %s\n", command, error.c_str());
    PrintCommandUsage(command);
    return false;
}

}  // namespace

int RunNextVersionCommand(const std::vector<std::string>& arguments) {
    ServiceOptions options;
    if (!ReadOptions("next-version", arguments, false, options)) return 2;
    const WideRequest r(options);
    char16_t version[kVersionChars] = {};
    uint32_t status = 0;
    int32_t ok;
    // The proxy variant takes the proxy's host, port, authentication flag (set when a user is
    // given) and credentials ahead of the same request values.
    if (options.proxy) {
        const WideProxy p(*options.proxy);
        ok = ProxyGetNextVersionNumber(
            p.host.c_str(), p.port, p.Authenticate(), u"", p.user.c_str(), p.password.c_str(), r.url.c_str(),
            options.product, r.appVersion.c_str(), r.siteId.c_str(), r.status.c_str(), options.stage,
            r.vendor.c_str(), r.packageName.c_str(), r.language.c_str(), r.userKey.c_str(),
            r.requestorVersion.c_str(), version, kVersionChars, &status);
    } else {
        ok = GetNextVersionNumber(r.url.c_str(), options.product, r.appVersion.c_str(), r.siteId.c_str(),
                                  r.status.c_str(), options.stage, r.vendor.c_str(), r.packageName.c_str(),
                                  r.language.c_str(), r.userKey.c_str(), r.requestorVersion.c_str(), version,
                                  kVersionChars, &status);
    }
    if (!ok) return ReportFailure(status);
    // The buffer starts zeroed, so an empty string after a successful call means no version was
    // offered.
    if (version[0] == u'\0') {
        std::fprintf(stderr, "quorl: no newer version is offered\n");
    } else {
        std::printf("%s\n", Utf16ToUtf8(version).c_str());
    }
    return 0;
}

int RunDownloadCommand(const std::vector<std::string>& arguments) {
    ServiceOptions options;
    if (!ReadOptions("download", arguments, true, options)) return 2;
    // A folder that cannot be made is an operational failure (1), while a named folder that is not
    // there is bad usage (2).
    if (options.folder.empty()) {
        std::string why;
        const auto folder = MakeKeptDownloadFolder(why);
        if (!folder) {
            std::fprintf(stderr, "quorl download: %s\n", why.c_str());
            return 1;
        }
        options.folder = *folder;
    } else if (!IsFolder(options.folder)) {
        std::fprintf(stderr, "quorl download: the download folder \"%s\" does not exist\n",
                     options.folder.c_str());
        return 2;
    }
    const WideRequest r(options);
    const std::u16string folder = Utf8ToUtf16(options.folder);
    char16_t path[kPathChars] = {};
    char16_t offered[kVersionChars] = {};
    uint32_t status = 0;
    // An empty ProxyOption is converted when no proxy is given, so p's strings exist for the call;
    // a null host pointer alone tells the call there is no proxy.
    const WideProxy p(options.proxy.value_or(ProxyOption{}));
    const int32_t ok = QuorlDownloadPackage(
        options.proxy ? p.host.c_str() : nullptr, p.port, p.user.c_str(), p.password.c_str(), r.url.c_str(),
        options.product, r.appVersion.c_str(), r.siteId.c_str(), r.status.c_str(), options.stage,
        r.vendor.c_str(), r.packageName.c_str(), r.language.c_str(), r.userKey.c_str(),
        r.requestorVersion.c_str(), folder.c_str(), QUORL_SELECT_NEXT, path, kPathChars, offered,
        kVersionChars, &status, &PrintProgress, nullptr);
    EndProgressLine();
    if (!ok) return ReportFailure(status);
    if (path[0] == u'\0') {
        std::fprintf(stderr, "quorl: nothing to download, no newer package is offered\n");
    } else {
        std::fprintf(stderr, "quorl: downloaded version %s\n", Utf16ToUtf8(offered).c_str());
        std::printf("%s\n", Utf16ToUtf8(path).c_str());
    }
    return 0;
}
