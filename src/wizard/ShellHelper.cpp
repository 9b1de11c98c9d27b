#include "wizard/ShellHelper.h"

#include <curl/curl.h>

#include "http/CurlErrorMap.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/NetworkState.h"

namespace {
constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "CTQShellHelper::IsInternetAccessible";

// Opens a connection to the address's host and port and closes it again; 0 or the error code.
uint32_t ConnectTo(const std::string& address, const InternetProxySettings& proxy) {
    CURL* curl = curl_easy_init();
    if (!curl) return zavro::platform::ERROR_NOT_ENOUGH_MEMORY;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, CTQShellHelper::kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, CTQShellHelper::kConnectTimeoutMs);
    // Only the proxy the installer was given; the environment's proxy variables do not apply.
    std::string proxyAddress;
    if (proxy.Enabled && !proxy.Address.empty()) {
        proxyAddress = proxy.Address + (proxy.Port.empty() ? "" : ":" + proxy.Port);
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyAddress.c_str());
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? 0 : zavro::http::HttpErrorFromCurl(result);
}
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
    if (const uint32_t error = ConnectTo(address, proxy)) {
        ClientLogError(error, LOG_LEVEL_ERROR, kSystem, kContext,
                       "Could not establish a connection to the download site.");
        return false;
    }
    return true;
}
