/*
 * Passes every update-library log record on to the client log. It also keeps the message of the
 * latest error from the manifest-trust system under a mutex until TakeManifestRefusal empties it.
 */
#include "install/ManifestRefusal.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "log/ClientLog.h"
#include "platform/Utf.h"
#include "quorl/quorl.h"

namespace {

std::mutex g_lock;
std::string g_refusal;

}  // namespace

extern "C" int32_t InstallerQuorlLogCallback(int32_t level, const char16_t* system, const char16_t* context,
                                             const char16_t* message) {
    if (level == LOG_LEVEL_ERROR && system && message &&
        std::u16string_view(system) == QUORL_LOG_SYSTEM_MANIFEST_TRUST) {
        const std::lock_guard<std::mutex> guard(g_lock);
        // A later refusal replaces an earlier one that was not yet taken.
        g_refusal = zavro::platform::Utf16ToUtf8(message);
    }
    return ClientLogCallback(level, system, context, message);
}

std::string TakeManifestRefusal() {
    const std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(g_refusal, std::string());
}
