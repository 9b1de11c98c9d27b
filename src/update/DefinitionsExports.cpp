// The definition updates of libquorl's C interface: thin entries over the threat-definition
// and firewall-definition updates. Nothing thrown inside reaches a caller; a null string
// counts as empty and a null status output fails the call before anything is done.

#define QUORL_BUILDING_LIBRARY
#include <quorl/quorl.h>

#include <string>

#include "update/ExportArguments.h"
#include "update/FirewallUpdate.h"
#include "update/QuorlFailure.h"
#include "update/ThreatUpdate.h"

using zavro::update::ExportText;
using zavro::update::ProxyFromCall;
using zavro::update::RequestFromCall;

namespace {

// Shared body of both threat entries: ThreatUpdate passes a null proxy, and ThreatUpdateViaProxy
// passes the address of its own proxy values, which live until this returns. The result is
// UpdateThreat's, where nonzero is success and 0 is failure.
int32_t RunThreatUpdate(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                        const char16_t* downloadFolder, const char16_t* definitionsFolder,
                        uint32_t* httpStatus, int32_t forceFull, QuorlProgressCallback progress,
                        void* userData) {
    // Returns 0 before anything else is done, ForgetQuorlFailure included.
    if (!httpStatus) return 0;
    // Forgetting first means that any failure this update records is its own and not one left over
    // from an earlier call.
    zavro::update::ForgetQuorlFailure();
    // Only the low byte of the flag counts, as callers passing a BOOLEAN expect.
    const bool full = (static_cast<uint32_t>(forceFull) & 0xFFu) != 0;
    // Both folders are turned into UTF-8 strings by ExportText before UpdateThreat runs.
    const int32_t result =
        zavro::update::UpdateThreat(proxy, request, ExportText(downloadFolder), ExportText(definitionsFolder),
                                    httpStatus, full, progress, userData);
    if (result) zavro::update::ForgetQuorlFailure();  // a retry that succeeded leaves no failure
    return result;
}

}  // namespace

extern "C" {

// Exported entry without a proxy. RequestFromCall gets no requestor package version here, so it
// takes its default of null. The try block turns any exception, including one from converting the
// texts, into 0.
QUORL_API int32_t ThreatUpdate(const char16_t* url, int32_t productId, const char16_t* appVersion,
                               const char16_t* siteId, const char16_t* status, int32_t stage,
                               const char16_t* vendor, const char16_t* packageName, const char16_t* language,
                               const char16_t* userKey, const char16_t* downloadFolder,
                               const char16_t* definitionsFolder, uint32_t* httpStatus, int32_t forceFull,
                               QuorlProgressCallback progress, void* userData) {
    try {
        const auto request = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                             packageName, language, userKey);
        // A null proxy is passed, and all other arguments go on unchanged.
        return RunThreatUpdate(nullptr, request, downloadFolder, definitionsFolder, httpStatus, forceFull,
                               progress, userData);
    } catch (...) {
        // A call that throws returns 0 like a failed update, so a caller cannot tell the two apart
        // by the result.
        return 0;
    }
}

// Same path as ThreatUpdate, with the six proxy arguments built into a local value by
// ProxyFromCall.
QUORL_API int32_t ThreatUpdateViaProxy(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                       const char16_t* additionalText, const char16_t* userName,
                                       const char16_t* password, const char16_t* url, int32_t productId,
                                       const char16_t* appVersion, const char16_t* siteId,
                                       const char16_t* status, int32_t stage, const char16_t* vendor,
                                       const char16_t* packageName, const char16_t* language,
                                       const char16_t* userKey, const char16_t* downloadFolder,
                                       const char16_t* definitionsFolder, uint32_t* httpStatus,
                                       int32_t forceFull, QuorlProgressCallback progress, void* userData) {
    try {
        const auto request = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                             packageName, language, userKey);
        const auto proxy =
            ProxyFromCall(proxyServer, proxyPort, authenticate, additionalText, userName, password);
        return RunThreatUpdate(&proxy, request, downloadFolder, definitionsFolder, httpStatus, forceFull,
                               progress, userData);
    } catch (...) {
        return 0;
    }
}

// The firewall entry always takes proxy arguments and has no full-update flag. It passes
// requestorPackageVersion as RequestFromCall's eleventh argument.
QUORL_API int32_t FirewallUpdate(const char16_t* proxyServer, int32_t proxyPort, int32_t authenticate,
                                 const char16_t* additionalText, const char16_t* userName,
                                 const char16_t* password, const char16_t* url, int32_t productId,
                                 const char16_t* appVersion, const char16_t* siteId, const char16_t* status,
                                 int32_t stage, const char16_t* vendor, const char16_t* packageName,
                                 const char16_t* requestorPackageVersion, const char16_t* language,
                                 const char16_t* userKey, const char16_t* downloadFolder,
                                 const char16_t* firewallFolder, uint32_t* httpStatus,
                                 QuorlProgressCallback progress, void* userData) {
    // Checked outside the try block and before ForgetQuorlFailure, the same order RunThreatUpdate
    // keeps.
    if (!httpStatus) return 0;
    try {
        zavro::update::ForgetQuorlFailure();
        const auto request = RequestFromCall(url, productId, appVersion, siteId, status, stage, vendor,
                                             packageName, language, userKey, requestorPackageVersion);
        const auto proxy =
            ProxyFromCall(proxyServer, proxyPort, authenticate, additionalText, userName, password);
        // Only the two folders are converted here; the rest arrive already inside request and
        // proxy.
        const int32_t result =
            zavro::update::FirewallUpdate(&proxy, request, ExportText(downloadFolder),
                                          ExportText(firewallFolder), httpStatus, progress, userData);
        if (result) zavro::update::ForgetQuorlFailure();
        return result;
    } catch (...) {
        // By the time this runs, ForgetQuorlFailure has already been called once for this call.
        return 0;
    }
}

}  // extern "C"
