/*
 * Tracks the newest module in a global and, when a module ends, reports any sink locks still
 * outstanding.
 */
#include "service/ServerModule.h"

#include "log/ClientLog.h"

namespace {
CServerModule* g_current = nullptr;
}

CServerModule::CServerModule() {
    g_current = this;
}

CServerModule::~CServerModule() {
    // Cleared only if this module is still current, so ending an older module keeps the newer one.
    if (g_current == this) g_current = nullptr;
    if (m_nLockCount != 0)
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "CServerModule::~CServerModule",
                  "The module ends while %d sink object(s) still hold it.", m_nLockCount);
}

CServerModule* CServerModule::Current() {
    return g_current;
}
