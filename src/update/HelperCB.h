#pragma once
// The callback object the update client hands to the HTTP layer: it forwards progress to the
// caller's progress function (which may cancel) and the layer's records to the client's log.

#include <quorl/quorl.h>

#include <cstdint>
#include <string>

#include "http/TQAMInternetAccess.h"

class CHelperCB : public TQAMInternetAccess::ITQAMInternetAccessCB {
public:
    // For requests that need no progress (manifests, status reports).
    CHelperCB() = default;
    CHelperCB(std::u16string text, int32_t total, QuorlProgressCallback progress, void* userData)
        : m_strText(std::move(text)), m_nTotal(total), m_pfnProgress(progress), m_pUserData(userData) {}

    bool TQAMInternetAccessCBHandler(uint32_t totalBytes) override;
    void LogMessage(int32_t level, const char* system, const char* context, const char* format, ...) override
        __attribute__((format(printf, 5, 6)));

private:
    std::u16string m_strText;
    int32_t m_nTotal = 0;
    QuorlProgressCallback m_pfnProgress = nullptr;
    void* m_pUserData = nullptr;
    int32_t m_nFlag = 1;
};
