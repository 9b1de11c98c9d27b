/*
 * Implements the reachability check. It first reads the system's connection state, then makes one
 * real request to the address through TQInternetAccess, with a CheckCallback that forwards the
 * HTTP layer's log records. No connection, or a status of 0, 407, 502 or 504, logs an error and
 * gives false.
 */
#include "wizard/ShellHelper.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "http/TQAMInternetAccess.h"
#include "log/ClientLog.h"
#include "platform/LastError.h"
#include "platform/NetworkState.h"

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "CTQShellHelper::IsInternetAccessible";
constexpr uint32_t kProxyAuthenticationRequired = 407;
constexpr uint32_t kBadGateway = 502;
constexpr uint32_t kGatewayTimeout = 504;

// The HTTP layer's records go to the log; the check has no progress to follow.
class CheckCallback : public TQAMInternetAccess::ITQAMInternetAccessCB {
public:
    bool TQAMInternetAccessCBHandler(uint32_t) override { return true; }
    void LogMessage(int32_t level, const char* system, const char* context, const char* format, ...) override
        __attribute__((format(printf, 5, 6))) {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        // The length is measured on a copy, since one vsnprintf uses up a va_list. The count
        // excludes the terminating NUL, hence the +1 below.
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        // A failed or empty format leaves a one-byte empty string, so the log still gets a valid
        // text.
        std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        // The text is passed through "%s" so that any percent signs in it are not read as format
        // directives again.
        ClientLog(level, system, context, "%s", text.data());
    }
};

}  // namespace

bool CTQShellHelper::IsInternetAccessible(const std::string& address, const InternetProxySettings& proxy) {
    uint32_t flags = 0;
    const bool connected = zavro::platform::InternetGetConnectedState(flags);
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "InternetGetConnectedState(dwFlags) = 0x%X.", flags);
    if (!connected) {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, kContext,
                       "Could not find any available internet connections.");
        return false;
    }
    CheckCallback callback;
    std::string answer;
    uint32_t status = 0;
    zavro::http::TransferOptions options;
    options.maxSeconds = kAnswerSeconds;
    // A null proxy is passed unless the given one is enabled. Only the status is examined
    // afterwards; status keeps its starting 0 when the call sets none.
    TQInternetAccess(address, proxy.Enabled ? &proxy : nullptr, {}, &callback, answer, &status, options);
    // A connection to a proxy proves nothing: only the service's own answer, whatever it says.
    if (status == 0 || status == kProxyAuthenticationRequired || status == kBadGateway ||
        status == kGatewayTimeout) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  "Could not establish a connection to the download site (HTTP status %u).", status);
        return false;
    }
    return true;
}
