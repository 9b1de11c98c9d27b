/*
 * Runs one firewall-definition update. The request is copied with its requestor version capped,
 * and HttpDownload fetches the package. ExtractFirewallArchive unpacks it into the firewall
 * folder, and the archive is then deleted. FirewallUpdate clears the caller's status and lets
 * RunFirewallUpdate set finalState on success. It replaces that state with FailedUpdateState() on
 * any false result and reports the outcome through one last progress call. The progress function
 * is asked to continue twice, once before unpacking and once after. A refusal at either point is
 * reported through CancelledByCaller.
 */
#include "update/FirewallUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include "update/FirewallArchive.h"
#include "update/HttpDownload.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/ThreatUpdate.h"
#include "update/UpdateProgress.h"

namespace zavro::update {

namespace {

// Longer requestor versions are cut to this many characters before the request is built.
constexpr size_t kRequestorVersionChars = 255;
// Room for any path the system can open: a deep download folder must not fail the update.
constexpr size_t kPathChars = 4096;

// Every record of this file goes to the threat-update log system under the context
// "FirewallUpdate".
#define LOG_FIREWALL(level, ...) QuorlLog(level, kThreatUpdateLogSystem, "FirewallUpdate", __VA_ARGS__)

// Removes the downloaded archive only when the path names a regular file. lstat does not follow
// links, so a symbolic link or a directory at that path is left in place. Failures of lstat or
// unlink are ignored.
void DeleteArchive(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

// Runs the update; false when it failed or was cancelled, finalState set on success.
bool RunFirewallUpdate(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                       const std::string& downloadFolder, const std::string& firewallFolder, uint32_t* status,
                       QuorlProgressCallback progress, void* userData, int32_t& finalState) {
    // An empty folder is refused before anything is downloaded, so no archive is fetched that
    // could not be applied.
    if (firewallFolder.empty()) {
        LOG_FIREWALL(LOG_LEVEL_ERROR,
                     "No Folder passed for Firewall Definitions. Updates will not be applied.");
        RecordQuorlFailure(QUORL_FAILURE_OTHER, {}, "no firewall definitions folder was given");
        return false;
    }
    LOG_FIREWALL(LOG_LEVEL_TRACE, "Folder for Firewall Definitions (%s).", firewallFolder.c_str());
    // The truncation below works on this copy, so the caller's request is never changed.
    QuorlRequestParameters parameters = request;
    if (parameters.RequestorPackageVersion.size() > kRequestorVersionChars) {
        parameters.RequestorPackageVersion.resize(kRequestorVersionChars);
    }
    LOG_FIREWALL(LOG_LEVEL_TRACE, "Forcing full update so using version -1.");

    InternetProxySettings proxySettings;
    // A proxy whose server name is empty counts as none. HttpDownload then gets a null settings
    // pointer and connects directly.
    const bool useProxy = proxy && !proxy->ProxyServer.empty();
    if (useProxy) proxySettings = ProxySettingsFromArguments(*proxy);
    std::string path;
    if (!HttpDownload(parameters, downloadFolder, path, kPathChars, status, progress, userData,
                      useProxy ? &proxySettings : nullptr)) {
        LOG_FIREWALL(LOG_LEVEL_ERROR, "Download of a threat defs file failed. Updates will not be applied.");
        return false;
    }
    // HttpDownload returns true with an empty path when nothing newer was offered. That counts as
    // a successful call with state QUORL_STATE_NO_UPDATE.
    if (path.empty()) {
        LOG_FIREWALL(LOG_LEVEL_TRACE, "Have the latest version of threat defs. No updates needed.");
        finalState = QUORL_STATE_NO_UPDATE;
        return true;
    }

    LOG_FIREWALL(LOG_LEVEL_TRACE, "Threat defs file <%s> was downloaded successfully.", path.c_str());
    // The caller may cancel between download and unpacking. The downloaded archive is deleted
    // before the cancellation is reported.
    if (progress && !CallUpdateProgress(progress, userData, QUORL_STATE_APPLYING)) {
        LOG_FIREWALL(
            LOG_LEVEL_TRACE,
            "Progress call back returned cancel update. Stopping further updates and deleting download "
            "file <%s>.",
            path.c_str());
        DeleteArchive(path);
        CancelledByCaller(status);
        return false;
    }
    // A failed unpack can leave the entries written before the bad one in the firewall folder;
    // only the archive is removed here.
    if (ExtractFirewallArchive(path, firewallFolder) != 0) {
        LOG_FIREWALL(LOG_LEVEL_ERROR,
                     "Threat engine apply of update file <%s> failed. Update was not applied.", path.c_str());
        RecordQuorlFailure(QUORL_FAILURE_DEFINITIONS, firewallFolder,
                           "the firewall definitions archive could not be unpacked into the folder");
        DeleteArchive(path);
        *status = 0;
        return false;
    }
    LOG_FIREWALL(LOG_LEVEL_TRACE, "Threat definitions file <%s> was successfully applied.", path.c_str());
    DeleteArchive(path);
    // A cancel at this point still returns false, although the new definitions are already
    // unpacked into the folder.
    if (progress && !CallUpdateProgress(progress, userData, QUORL_STATE_APPLYING)) {
        LOG_FIREWALL(LOG_LEVEL_TRACE, "Progress call back returned cancel update. Stopping further updates.");
        CancelledByCaller(status);
        return false;
    }
    finalState = QUORL_STATE_SUCCEEDED;
    return true;
}

}  // namespace

int32_t FirewallUpdate(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                       const std::string& downloadFolder, const std::string& firewallFolder, uint32_t* status,
                       QuorlProgressCallback progress, void* userData) {
    // A status left over from the caller must not decide the final state of a call that sent
    // no request.
    *status = 0;
    int32_t finalState = QUORL_STATE_UPDATE_FAILED;
    const bool result = RunFirewallUpdate(proxy, request, downloadFolder, firewallFolder, status, progress,
                                          userData, finalState);
    // On any false result the state left by RunFirewallUpdate is replaced by FailedUpdateState(),
    // and the function returns 0.
    if (!result) {
        LOG_FIREWALL(LOG_LEVEL_TRACE,
                     "Download process didn't finished and update not applied. ErrorCode=<%d>",
                     static_cast<int>(*status));
        finalState = FailedUpdateState();
    }
    // The return of this last progress call is ignored, since nothing is left to cancel.
    if (progress) CallUpdateProgress(progress, userData, finalState);
    return result ? 1 : 0;
}

}  // namespace zavro::update
