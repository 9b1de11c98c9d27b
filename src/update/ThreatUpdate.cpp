/*
 * Runs one threat definitions update through the definitions engine. Each pass asks the engine for
 * its current version, downloads the packages offered for that version through
 * HttpManifestDownload, and has the engine apply them while it calls back into
 * WrapUpdateProgressCB. The downloaded files are then deleted, and passes repeat until the service
 * offers nothing or a failure, a cancel or an unmoved version stops them. A corrupt-definitions
 * failure allows one forced full pass that sends version "-1". CThreatUpdate holds the state the
 * passes share, and Finish tells the host one final state.
 */
#include "update/ThreatUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Utf.h"
#include "update/DefinitionChain.h"
#include "update/DefinitionsEngine.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/ReportUpdateStatus.h"
#include "update/UpdateProgress.h"

namespace zavro::update {

namespace {

using zavro::platform::Utf16ToUtf8;
using zavro::platform::Utf8ToUtf16;

// The version buffer has 256 UTF-16 units; the engine is given 255, so a zero terminator always
// remains.
constexpr size_t kVersionChars = 256;
constexpr int32_t kEngineVersionChars = 255;
// The capacity of the file list that HttpManifestDownload fills.
constexpr size_t kFileListChars = 32768;

// Every message of the update goes out under one system and context; helpers with a context of
// their own call QuorlLog directly.
#define LOG_UPDATE(level, ...) QuorlLog(level, kThreatUpdateLogSystem, kThreatUpdateContext, __VA_ARGS__)

// A proxy counts as given when it names a server.
bool HasProxyServer(const ProxyArguments* proxy) {
    // A proxy with no server name counts as none: no settings are built and ProxySettings()
    // returns null.
    return proxy && !proxy->ProxyServer.empty();
}

// The engine's version text, read up to its terminator within the buffer.
std::string EngineVersionText(const char16_t* buffer) {
    size_t length = 0;
    while (length < static_cast<size_t>(kEngineVersionChars) && buffer[length] != u'\0') ++length;
    return Utf16ToUtf8(std::u16string_view(buffer, length));
}

}  // namespace

// list holds names separated by '|'; empty names are skipped, so "a|b|" deletes a and b.
void RemoveDownloadedUpdates(const std::string& list) {
    constexpr const char* kContext = "RemoveDownloadedUpdates";
    QuorlLog(LOG_LEVEL_VERBOSE, kThreatUpdateLogSystem, kContext,
             "Attempting to delete downloaded file(s) from list = <%s>.", list.c_str());
    size_t start = 0;
    while (start <= list.size()) {
        const size_t bar = list.find('|', start);
        const size_t end = bar == std::string::npos ? list.size() : bar;
        const std::string name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        QuorlLog(LOG_LEVEL_VERBOSE, kThreatUpdateLogSystem, kContext,
                 "Deleting file <%s> from the download folder.", name.c_str());
        // Only the downloaded files themselves: never a folder, nor what a link points to.
        struct stat st {};
        // lstat does not follow links. A failed lstat or unlink is ignored, so a file that is
        // already gone is no error.
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.c_str());
    }
}

// The engine calls this during ApplyDefinitionUpdate with the CThreatUpdateContext given to it. It
// returns 1 to let the apply go on and 0 to stop it.
extern "C" int32_t WrapUpdateProgressCB(TQCSUpdateProgress* record) {
    constexpr const char* kContext = "WrapUpdateProgressCB";
    try {
        auto* context = record ? static_cast<CThreatUpdateContext*>(record->context) : nullptr;
        if (!context) {
            QuorlLog(LOG_LEVEL_TRACE, kThreatUpdateLogSystem, kContext,
                     "TQCSApplyDefinitionUpdate called back to see if we want to continue and there is no "
                     "callback pointer to call, will continue with update process.");
            return 1;
        }
        // An engine error is kept for HandleApplyFailure and answered with 1; the apply's own
        // result decides whether the pass failed.
        if (record->errorCode != TQCS_ERROR_NONE) {
            context->m_nErrorCode = record->errorCode;
            context->m_strErrorText = Utf16ToUtf8(record->errorText);
            return 1;
        }
        if (!context->m_pfnProgress) return 1;
        int32_t answer = 0;
        try {
            answer = context->m_pfnProgress(context->m_pUserData, u"", QUORL_STATE_APPLYING, record->total,
                                            static_cast<uint32_t>(record->completed), &record->reload);
        } catch (...) {
            // A host callback that throws counts as a cancel.
            answer = 0;
        }
        QuorlLog(LOG_LEVEL_TRACE, kThreatUpdateLogSystem, kContext,
                 "TQCSApplyDefinitionUpdate called back to see if we want to continue and returned (%s). "
                 "Completed updates applied %d, total updates to apply %d, reload is (%s).",
                 answer ? "TRUE" : "FALSE", record->completed, record->total,
                 record->reload ? "TRUE" : "FALSE");
        // RunPass reads m_bCancelled after the apply to end the passes with success.
        if (!answer) context->m_bCancelled = true;
        return answer ? 1 : 0;
    } catch (...) {
        return 0;  // nothing may unwind into the engine
    }
}

namespace {

// One threat update; Run() keeps the per-call state the passes share.
class CThreatUpdate {
public:
    CThreatUpdate(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                  std::string downloadFolder, uint32_t* status, bool forceFull,
                  QuorlProgressCallback progress, void* userData)
        : m_request(request),
          m_strDownloadFolder(std::move(downloadFolder)),
          m_pStatus(status),
          m_bForceFull(forceFull),
          m_pfnProgress(progress),
          m_pUserData(userData) {
        // The proxy is copied only when it names a server; otherwise requests go without proxy
        // settings.
        if (HasProxyServer(proxy)) {
            m_proxy = *proxy;
            m_proxySettings = ProxySettingsFromArguments(*proxy);
            m_bProxy = true;
        }
    }

    int32_t Run(const std::string& definitionsFolder);

private:
    // Runs passes until one finishes the update.
    void RunPasses();
    // One pass; false when the update is finished.
    bool RunPass();
    // After an apply failure: reports it and decides whether a forced full pass follows.
    bool HandleApplyFailure(const std::string& version, const std::string& list);
    void Finish();

    // The returned pointer refers to this object's own settings and stays valid only as long as
    // the CThreatUpdate does.
    const InternetProxySettings* ProxySettings() const { return m_bProxy ? &m_proxySettings : nullptr; }

    QuorlRequestParameters m_request;
    std::string m_strDownloadFolder;
    uint32_t* m_pStatus;
    bool m_bForceFull;
    QuorlProgressCallback m_pfnProgress;
    void* m_pUserData;
    bool m_bProxy = false;
    ProxyArguments m_proxy;
    InternetProxySettings m_proxySettings;

    CDefinitionsEngine m_engine;
    CThreatUpdateContext m_context;
    bool m_bResult = true;
    bool m_bDownloadFailed = false;   // the failure was the download's, not the engine's or a cancel
    bool m_bChainIncomplete = false;  // a link of the chain failed: what came before it was applied
    // Only one forced full pass is allowed per update; HandleApplyFailure clears this before
    // deciding.
    bool m_bRetryAllowed = true;
    int m_nPasses = 0;
    // Only a pass that ends with nothing more offered, or with the engine stopped by the host,
    // sets this; Finish ignores it whenever m_bResult is false.
    int32_t m_nFinalState = QUORL_STATE_UPDATE_FAILED;
    std::string m_strPreviousVersion;  // the engine's version before the last applied pass
};

// status must not be null: it is written at once. Finish runs on every path, so the host hears
// exactly one final state.
int32_t CThreatUpdate::Run(const std::string& definitionsFolder) {
    *m_pStatus = 0;
    m_context.m_pfnProgress = m_pfnProgress;
    m_context.m_pUserData = m_pUserData;
    if (!m_engine.Load()) {
        RecordQuorlFailure(QUORL_FAILURE_DEFINITIONS, {},
                           "the definitions engine (libtqte.so) could not be loaded, or lacks its functions");
        m_bResult = false;
    } else if (definitionsFolder.empty()) {
        LOG_UPDATE(LOG_LEVEL_ERROR, "No Folder passed for Threat Definitions. Updates will not be applied.");
        RecordQuorlFailure(QUORL_FAILURE_OTHER, {}, "no threat definitions folder was given");
        m_bResult = false;
    } else {
        LOG_UPDATE(LOG_LEVEL_TRACE, "Folder for Threat Definitions (%s).", definitionsFolder.c_str());
        RunPasses();
    }
    Finish();
    return m_bResult ? 1 : 0;
}

void CThreatUpdate::RunPasses() {
    while (RunPass()) {
    }
}

bool CThreatUpdate::RunPass() {
    std::string version;
    const bool forced = m_bForceFull;
    // The forced flag is cleared here, so only the next pass is full.
    if (m_bForceFull) {
        version = "-1";
        LOG_UPDATE(LOG_LEVEL_TRACE, "Forcing full update so using version -1.");
        m_bForceFull = false;
    } else {
        // The zero fill gives EngineVersionText a terminator even if the engine writes fewer
        // units.
        char16_t buffer[kVersionChars] = {};
        if (!m_engine.GetDefVersion(buffer, kEngineVersionChars)) {
            LOG_UPDATE(LOG_LEVEL_ERROR,
                       "Could not get the version of the current threat definitions. Updates will not be "
                       "applied.");
            RecordQuorlFailure(
                QUORL_FAILURE_DEFINITIONS, {},
                "the definitions engine could not tell the version of the current definitions");
            m_bResult = false;
            return false;
        }
        version = EngineVersionText(buffer);
        // m_strPreviousVersion is empty after a forced pass, so the unmoved-version check below is
        // skipped for the pass that follows it.
        LOG_UPDATE(LOG_LEVEL_TRACE, "Current Threat Definitions version %s.", version.c_str());
        // A pass that applied packages without moving the version would be offered the same
        // packages forever.
        if (m_nPasses > 0 && !m_strPreviousVersion.empty() && version == m_strPreviousVersion) {
            LOG_UPDATE(LOG_LEVEL_ERROR,
                       "The threat definitions version is still %s after applying the update; stopping so "
                       "that the same update is not applied again.",
                       version.c_str());
            // The engine took the packages but its definitions did not move: what the manifest
            // offers is not what the machine has.
            RecordQuorlFailure(
                QUORL_FAILURE_DEFINITIONS, {},
                "the definitions engine reported the update applied, but its version is still " + version);
            m_bResult = false;
            return false;
        }
    }

    // Each pass sends a copy of the request carrying the version just read (or "-1").
    QuorlRequestParameters parameters = m_request;
    parameters.RequestorPackageVersion = version;
    std::string list;
    const ChainOutcome outcome = HttpManifestDownload(parameters, m_strDownloadFolder, list, kFileListChars,
                                                      m_pStatus, m_pfnProgress, m_pUserData, ProxySettings());
    // A partial chain with at least one file downloaded is still applied; only when nothing came
    // does the download count as failed.
    if (outcome == ChainOutcome::Failed || outcome == ChainOutcome::Cancelled ||
        (outcome == ChainOutcome::LinkFailed && list.empty())) {
        LOG_UPDATE(LOG_LEVEL_ERROR,
                   "Download of the threat definition update file(s) failed. Updates will not be applied.");
        m_bResult = false;
        m_bDownloadFailed = true;
        return false;
    }
    // The links before a failed one are applied; the update still fails once they are.
    m_bChainIncomplete = outcome == ChainOutcome::LinkFailed;
    if (list.empty()) {
        LOG_UPDATE(LOG_LEVEL_TRACE, "Have the latest version of threat defs. No updates needed.");
        // The first pass finding nothing means nothing was needed; a later pass finding nothing
        // means the earlier passes brought the definitions up to date.
        m_nFinalState = m_nPasses == 0 ? QUORL_STATE_NO_UPDATE : QUORL_STATE_SUCCEEDED;
        return false;
    }
    LOG_UPDATE(LOG_LEVEL_TRACE, "Threat definition file(s) downloaded successfully. (%s)", list.c_str());
    if (m_pfnProgress && !CallUpdateProgress(m_pfnProgress, m_pUserData, QUORL_STATE_APPLYING)) {
        LOG_UPDATE(
            LOG_LEVEL_TRACE,
            "Progress call back returned cancel update. Stopping further updates and deleting download "
            "file(s) <%s>.",
            list.c_str());
        // A cancel before the apply still deletes what was downloaded.
        RemoveDownloadedUpdates(list);
        CancelledByCaller(m_pStatus);
        m_bResult = false;
        return false;
    }

    // The context is reset so that an error or cancel from an earlier pass is not read as this
    // one's.
    m_context.m_bCancelled = false;
    m_context.m_nErrorCode = TQCS_ERROR_NONE;
    m_context.m_strErrorText.clear();
    const std::u16string files = Utf8ToUtf16(list);
    if (m_engine.ApplyDefinitionUpdate(files.c_str(), &WrapUpdateProgressCB, &m_context)) {
        LOG_UPDATE(LOG_LEVEL_TRACE, "Threat definitions file(s) successfully applied. (%s)", list.c_str());
        m_bResult = true;
        // The version before the apply is kept for the next pass's comparison; after a forced pass
        // it is cleared, because "-1" was never a real version.
        m_strPreviousVersion = forced ? std::string() : version;
    } else if (!HandleApplyFailure(version, list)) {
        return false;
    }

    // A failed apply that allows the forced retry also reaches this point and counts as a pass.
    ++m_nPasses;
    RemoveDownloadedUpdates(list);
    if (m_bChainIncomplete) {
        LOG_UPDATE(LOG_LEVEL_ERROR,
                   "A threat definition file of the update could not be downloaded; the definitions are not "
                   "up to date.");
        m_bResult = false;
        return false;
    }
    // The engine finished the apply after the host asked it to stop: what was applied stands, and
    // no further pass runs.
    if (m_context.m_bCancelled) {
        m_nFinalState = QUORL_STATE_SUCCEEDED;
        return false;
    }
    // Without a progress callback, passes continue until the service offers nothing.
    if (!m_pfnProgress) return true;
    if (CallUpdateProgress(m_pfnProgress, m_pUserData, QUORL_STATE_APPLYING)) return true;
    LOG_UPDATE(LOG_LEVEL_TRACE, "Progress call back returned cancel update. Stopping further updates.");
    CancelledByCaller(m_pStatus);
    m_bResult = false;
    return false;
}

// Returns true only for the first failure with corrupt definitions; that sets up one forced full
// pass. Any other failure, or a second one, ends the update.
bool CThreatUpdate::HandleApplyFailure(const std::string& version, const std::string& list) {
    LOG_UPDATE(LOG_LEVEL_ERROR, "Threat engine apply of update file(s) failed. Update was not applied. (%s)",
               list.c_str());
    if (m_context.m_nErrorCode == TQCS_ERROR_DEFINITIONS_CORRUPT) {
        LOG_UPDATE(LOG_LEVEL_ERROR, "Definitions are corrupt; attempt to refresh definitions.");
    } else if (m_context.m_nErrorCode == TQCS_ERROR_COPY_FAILED) {
        LOG_UPDATE(LOG_LEVEL_ERROR, "Definitions copy failed.  User may need to restart service to recover.");
    }
    LOG_UPDATE(LOG_LEVEL_ERROR, "ErrorMessage=<%s>", m_context.m_strErrorText.c_str());
    RecordQuorlFailure(
        QUORL_FAILURE_DEFINITIONS, {},
        "the definitions engine did not apply the update" +
            (m_context.m_strErrorText.empty() ? std::string() : ": " + m_context.m_strErrorText));
    RemoveDownloadedUpdates(list);

    // The report carries the version this pass sent, so the service sees which request failed to
    // apply.
    QuorlRequestParameters report = m_request;
    report.RequestorPackageVersion = version;
    ReportUpdateStatus(report, m_context.m_strErrorText, ProxySettings());
    m_bResult = false;
    *m_pStatus = 0;

    if (!m_bRetryAllowed) {
        LOG_UPDATE(
            LOG_LEVEL_TRACE,
            "Apply of Threat Definitions failed. We tried to force a full update and it appears that it "
            "failed too.  Returning failure, the user may need to clean out the definitions folder and "
            "update again.");
        return false;
    }
    // Cleared before the error code is tested, so no later failure gets a forced pass either.
    m_bRetryAllowed = false;
    if (m_context.m_nErrorCode != TQCS_ERROR_DEFINITIONS_CORRUPT) {
        LOG_UPDATE(LOG_LEVEL_TRACE,
                   "Apply of Threat Definitions failed. But it isn't a failure that a full update would "
                   "correct.");
        return false;
    }
    LOG_UPDATE(LOG_LEVEL_TRACE,
               "Apply of Threat Definitions failed. Will retry and try to force a full update.");
    m_bForceFull = true;
    // The full update starts over: its own outcome is the one to tell.
    m_bChainIncomplete = false;
    // The recorded failure is dropped so that the forced pass's own outcome is the one that is
    // reported.
    ForgetQuorlFailure();
    return true;
}

void CThreatUpdate::Finish() {
    int32_t state = m_nFinalState;
    if (!m_bResult) {
        if (m_bDownloadFailed)
            LOG_UPDATE(LOG_LEVEL_TRACE,
                       "Download process didn't finish successfully and update not applied. ErrorCode=<%d>",
                       static_cast<int>(*m_pStatus));
        // Any failure replaces the state the passes set.
        state = FailedUpdateState();
    }
    if (m_pfnProgress) CallUpdateProgress(m_pfnProgress, m_pUserData, state);
}

}  // namespace

int32_t UpdateThreat(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                     const std::string& downloadFolder, const std::string& definitionsFolder,
                     uint32_t* status, bool forceFull, QuorlProgressCallback progress, void* userData) {
    // A new object per call, so no state carries over from one update to the next.
    CThreatUpdate update(proxy, request, downloadFolder, status, forceFull, progress, userData);
    return update.Run(definitionsFolder);
}

}  // namespace zavro::update
