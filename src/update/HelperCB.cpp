/*
 * Passes download progress to the caller's function with the fixed text and total, where a zero
 * return cancels the transfer. It also hands the HTTP layer's log records to the client's log.
 */
#include "update/HelperCB.h"

#include <cstdarg>
#include <string>

#include "update/QuorlLog.h"

using namespace zavro::update;

bool CHelperCB::TQAMInternetAccessCBHandler(uint32_t totalBytes) {
    // Without a progress function the transfer is never cancelled from here.
    if (!m_pfnProgress) return true;
    if (m_pfnProgress(m_pUserData, m_strText.c_str(), QUORL_STATE_DOWNLOADING, m_nTotal, totalBytes,
                      &m_nFlag) == 0) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "CHelperCB::TQAMInternetAccessCBHandler",
                 "Progress call back indicated to cancel download. Stopping download.");
        return false;
    }
    return true;
}

void CHelperCB::LogMessage(int32_t level, const char* system, const char* context, const char* format, ...) {
    // With no logging callback set, the message is not even formatted.
    if (!QuorlLoggingCallback() || !format) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatQuorlMessage(format, args);
    va_end(args);
    // The layer doubled every "%" of its URLs and paths for this second pass.
    QuorlLogFormatted(level, system, context, message.c_str());
}
