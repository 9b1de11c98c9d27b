#pragma once
// The threat-definition update: asks the definitions engine for its version, downloads the
// chain of definition packages that continues from it, has the engine apply them, deletes
// them, and repeats until the service offers nothing newer. A failure because the definitions
// are corrupt is retried once with a full update.

#include <quorl/quorl.h>
#include <quorl/tqte.h>

#include <cstdint>
#include <string>

#include "update/ProxyArguments.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

inline constexpr const char* kThreatUpdateLogSystem = "QuorlUpdateThreats";
inline constexpr const char* kThreatUpdateContext = "UpdateThreat";

// What the engine's progress callback needs from the update in progress (one per call).
struct CThreatUpdateContext {
    QuorlProgressCallback m_pfnProgress = nullptr;
    void* m_pUserData = nullptr;
    bool m_bCancelled = false;
    int32_t m_nErrorCode = TQCS_ERROR_NONE;
    std::string m_strErrorText;
};

// The body of ThreatUpdate and ThreatUpdateViaProxy. proxy is null, or names no server, for a
// direct connection; the request's requestor package version is ignored (the engine supplies
// it). Returns 1 or 0; the progress function (may be null) gets a final call with state 3, 4
// (nothing to do), 2 (cancelled), 4 (service unavailable) or 7 (failed).
int32_t UpdateThreat(const ProxyArguments* proxy, const QuorlRequestParameters& request,
                     const std::string& downloadFolder, const std::string& definitionsFolder,
                     uint32_t* status, bool forceFull, QuorlProgressCallback progress, void* userData);

// The engine's progress callback: keeps an engine error in the context, forwards progress to
// the caller's function and notes a cancel.
extern "C" int32_t WrapUpdateProgressCB(TQCSUpdateProgress* progress);

// Deletes every file of a list joined by "|" (only regular files; failures are ignored).
void RemoveDownloadedUpdates(const std::string& list);

}  // namespace zavro::update
