/*
 * Turns failures into the one-line causes and log hints shown on the error page.
 * DownloadFailureCause reads the update library's last failure record. Depending on its kind, it
 * either fills a localized template with the target or passes on the library's own text. The
 * remaining functions load strings in a requested language and join a message with its cause.
 */
#include "install/FailureCause.h"

#include <cctype>

#include "log/ClientLogger.h"
#include "platform/Utf.h"
#include "quorl/quorl.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace {

// Falls back to language 1033 when the requested language has no string for the id; if both fail,
// the result is empty.
std::string LanguageString(uint16_t language, uint32_t id) {
    std::string text;
    if (!LoadStringForLanguage(language, id, text)) LoadStringForLanguage(1033, id, text);
    return text;
}

}  // namespace

std::string DownloadFailureCause() {
    QuorlFailureInfo failure{};
    // The record's size is set before QuorlLastFailure fills it in, and a call that reports no
    // failure gives an empty cause.
    failure.size = sizeof failure;
    if (!QuorlLastFailure(&failure)) return {};
    const std::string where = zavro::platform::Utf16ToUtf8(failure.target);
    const std::string words = zavro::platform::Utf16ToUtf8(failure.text);
    using zavro::strings::FillPlaceholders;
    switch (failure.kind) {
        case QUORL_FAILURE_NAME_NOT_RESOLVED:
            return FillPlaceholders(MfcHelper::LoadText(IDS_NAME_NOT_RESOLVED), {where});
        case QUORL_FAILURE_CONNECTION_REFUSED:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CONNECTION_REFUSED), {where});
        case QUORL_FAILURE_CANNOT_CONNECT:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CANNOT_CONNECT), {where});
        case QUORL_FAILURE_HTTP_STATUS: {
            // Status and text join with a space when there is text, so 404 with "Not Found"
            // becomes "404 Not Found", which fills the template ahead of the target.
            const std::string answer =
                std::to_string(failure.httpStatus) + (words.empty() ? "" : " " + words);
            return FillPlaceholders(MfcHelper::LoadText(IDS_HTTP_STATUS), {answer, where});
        }
        case QUORL_FAILURE_TIMED_OUT:
            return FillPlaceholders(MfcHelper::LoadText(IDS_TIMED_OUT), {where});
        case QUORL_FAILURE_SECURE_CONNECTION:
            return FillPlaceholders(MfcHelper::LoadText(IDS_SECURE_CONNECTION), {where});
        case QUORL_FAILURE_CONNECTION_BROKEN:
            return FillPlaceholders(MfcHelper::LoadText(IDS_CONNECTION_BROKEN), {where});
        case QUORL_FAILURE_MANIFEST_REFUSED:
            return words;  // the refusal says in full what was refused and why
        case QUORL_FAILURE_MANIFEST_UNREADABLE:
        case QUORL_FAILURE_PACKAGE_REFUSED:
        case QUORL_FAILURE_LOCAL_FILE:
        case QUORL_FAILURE_DEFINITIONS:
        case QUORL_FAILURE_CANCELLED: {
            // The library's text gets a capital first letter and a full stop. The target goes in
            // parentheses unless it is empty or already in the text, so "disk full" at /tmp/x
            // becomes "Disk full (/tmp/x).".
            std::string cause = words;
            if (!cause.empty())
                cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
            return where.empty() || cause.find(where) != std::string::npos ? cause + "."
                                                                           : cause + " (" + where + ").";
        }
        // Any other kind uses the generic template with both target and text.
        default:
            return FillPlaceholders(MfcHelper::LoadText(IDS_REQUEST_FAILED), {where, words});
    }
}

std::string ServiceNotRunningCause(uint16_t language) {
    return LanguageString(language, IDS_SERVICE_NOT_RUNNING);
}

std::string LogLocationText(uint16_t language) {
    const std::shared_ptr<CClientLogger> logger = CClientLogger::Instance();
    // With no logger, or a logger with no live file, there is no line at all.
    if (!logger) return {};
    const std::string path = logger->LiveFilePath();
    if (path.empty()) return {};
    return zavro::strings::FillPlaceholders(LanguageString(language, IDS_LOG_LOCATION), {path});
}

std::string WithCause(const std::string& message, const std::string& cause) {
    // When either part is empty the other is returned unchanged, so no stray newline appears.
    if (cause.empty()) return message;
    if (message.empty()) return cause;
    return message + "\n" + cause;
}
