#include "install/FailureCause.h"

#include <array>

#include "log/ClientLogger.h"
#include "platform/Utf.h"
#include "quorl/quorl.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace {

constexpr uint32_t kTargetChars = 2048;
constexpr uint32_t kDetailChars = 512;

std::string LanguageString(uint16_t language, uint32_t id) {
    std::string text;
    if (!LoadStringForLanguage(language, id, text)) LoadStringForLanguage(1033, id, text);
    return text;
}

}  // namespace

std::string DownloadFailureCause() {
    int32_t kind = QUORL_FAILURE_NONE;
    uint32_t status = 0;
    std::array<char16_t, kTargetChars> target{};
    std::array<char16_t, kDetailChars> detail{};
    if (!QuorlLastTransferFailure(&kind, &status, target.data(), kTargetChars, detail.data(), kDetailChars))
        return {};
    const std::string where = zavro::platform::Utf16ToUtf8(target.data());
    const std::string words = zavro::platform::Utf16ToUtf8(detail.data());
    using zavro::strings::FillPlaceholders;
    switch (kind) {
        case QUORL_FAILURE_NAME_NOT_RESOLVED:
            return FillPlaceholders(MfcHelper::LoadText(IDS_NAME_NOT_RESOLVED), {where});
        case QUORL_FAILURE_CONNECTION_REFUSED:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CONNECTION_REFUSED), {where});
        case QUORL_FAILURE_CANNOT_CONNECT:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CANNOT_CONNECT), {where});
        case QUORL_FAILURE_HTTP_STATUS: {
            const std::string answer = std::to_string(status) + (words.empty() ? "" : " " + words);
            return FillPlaceholders(MfcHelper::LoadText(IDS_HTTP_STATUS), {answer, where});
        }
        case QUORL_FAILURE_TIMED_OUT:
            return FillPlaceholders(MfcHelper::LoadText(IDS_TIMED_OUT), {where});
        case QUORL_FAILURE_SECURE_CONNECTION:
            return FillPlaceholders(MfcHelper::LoadText(IDS_SECURE_CONNECTION), {where});
        case QUORL_FAILURE_CONNECTION_BROKEN:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CONNECTION_BROKEN), {where});
        default:
            return FillPlaceholders(MfcHelper::LoadText(IDS_REQUEST_FAILED), {where, words});
    }
}

std::string ServiceNotRunningCause(uint16_t language) {
    return LanguageString(language, IDS_SERVICE_NOT_RUNNING);
}

std::string LogLocationText(uint16_t language) {
    const std::shared_ptr<CClientLogger> logger = CClientLogger::Instance();
    if (!logger) return {};
    const std::string path = logger->LiveFilePath();
    if (path.empty()) return {};
    return zavro::strings::FillPlaceholders(LanguageString(language, IDS_LOG_LOCATION), {path});
}

std::string WithCause(const std::string& message, const std::string& cause) {
    if (cause.empty()) return message;
    if (message.empty()) return cause;
    return message + "\n" + cause;
}
