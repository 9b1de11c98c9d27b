#include "HelperCB.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "QuorlLog.h"

namespace {
constexpr size_t kMessageBytes = 2048 * 3 + 4;  // 2048 characters of any UTF-8 text
}

bool CHelperCB::TQAMInternetAccessCBHandler(uint32_t totalBytes) {
    if (!m_pfnProgress) return true;
    if (m_pfnProgress(m_pUserData, m_strText.c_str(), QUORL_STATE_DOWNLOADING, m_nTotal, totalBytes, &m_nFlag) == 0) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "CHelperCB::TQAMInternetAccessCBHandler",
                 "Progress call back indicated to cancel download. Stopping download.");
        return false;
    }
    return true;
}

void CHelperCB::LogMessage(int32_t level, const char* system, const char* context, const char* format, ...) {
    if (!QuorlLoggingCallback() || !format) return;
    std::string buffer(kMessageBytes, '\0');
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n < 0) return;
    buffer.resize(std::min(static_cast<size_t>(n), buffer.size() - 1));
    // The layer doubled every "%" of its URLs and paths for this second pass.
    QuorlLogFormatted(level, system, context, buffer.c_str());
}
