/*
 * Loads the definitions engine library and resolves the two functions an update needs, logging at
 * Error which step failed.
 */
#include "update/DefinitionsEngine.h"

#include "update/QuorlLog.h"
#include "update/ThreatUpdate.h"

namespace zavro::update {

bool CDefinitionsEngine::Load() {
    if (!m_library.Load("tqte.dll")) {
        QuorlLog(LOG_LEVEL_ERROR, kThreatUpdateLogSystem, kThreatUpdateContext,
                 "Unable to load the library tqte.dll. Updates will not be applied.");
        // The loader's own reason (a missing file, an unresolved symbol) helps whoever reads
        // the log more than the fixed text alone.
        QuorlLog(LOG_LEVEL_VERBOSE, kThreatUpdateLogSystem, kThreatUpdateContext, "%s",
                 m_library.Error().c_str());
        return false;
    }
    // Each symbol is resolved in turn, and Load returns false at the first one missing, so true
    // means both function pointers are set.
    m_pfnGetDefVersion = m_library.Resolve<TQCSGetDefVersionWFn>("TQCSGetDefVersionW");
    if (!m_pfnGetDefVersion) {
        QuorlLog(LOG_LEVEL_ERROR, kThreatUpdateLogSystem, kThreatUpdateContext,
                 "Unable to get the library address for TQCSGetDefVersionW. Updates will not be applied.");
        return false;
    }
    m_pfnApply = m_library.Resolve<TQCSApplyDefinitionUpdateWFn>("TQCSApplyDefinitionUpdateW");
    if (!m_pfnApply) {
        QuorlLog(LOG_LEVEL_ERROR, kThreatUpdateLogSystem, kThreatUpdateContext,
                 "Unable to get the library address for TQCSApplyDefinitionUpdateW. Updates will not be "
                 "applied.");
        return false;
    }
    return true;
}

}  // namespace zavro::update
