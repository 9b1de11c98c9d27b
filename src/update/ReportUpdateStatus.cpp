#include "update/ReportUpdateStatus.h"

#include <optional>
#include <string_view>

#include "http/UrlEscape.h"
#include "update/HelperCB.h"
#include "update/QuorlLog.h"
#include "update/WebRequest.h"

using namespace zavro::update;

namespace {

constexpr const char* kContext = "ReportUpdateStatus";
constexpr size_t kEscapedChars = 1024;  // terminator included

// Unreserved characters travel as they are, every other byte as %XX.
size_t EscapedLength(unsigned char c) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    return unreserved ? 1 : 3;
}

// The longest prefix of whole UTF-8 characters whose encoding fits in maxChars.
std::string_view PrefixThatFits(std::string_view text, size_t maxChars) {
    size_t length = 0;
    size_t end = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        length += EscapedLength(static_cast<unsigned char>(text[i]));
        if (length > maxChars) break;
        const bool characterEnds =
            i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
        if (characterEnds) end = i + 1;
    }
    return text.substr(0, end);
}

// The error text as it travels in the query. A text whose encoding does not fit is logged
// whole and sent cut at a character boundary: sending it unencoded would break the query.
std::string EncodeErrorMessage(const std::string& errorMessage) {
    std::optional<std::string> escaped = zavro::http::EscapeQueryValue(errorMessage);
    if (escaped && escaped->size() < kEscapedChars) return *escaped;
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
             "Error encoding the URL to send to QUORL orignal update failed error message was <%s>.",
             errorMessage.c_str());
    escaped = zavro::http::EscapeQueryValue(PrefixThatFits(errorMessage, kEscapedChars - 1));
    return escaped ? *escaped : std::string();
}

}  // namespace

bool ReportUpdateStatus(const QuorlRequestParameters& parameters, const std::string& errorMessage,
                        const InternetProxySettings* proxySettings) {
    std::string query;
    ConstructWebRequest(parameters, query, kWebRequestChars, false);
    const std::string reportUrl = query + "&updateResult=" + EncodeErrorMessage(errorMessage);

    CHelperCB callback;
    std::u16string ignoredReply;
    uint32_t status = 0;
    if (TQAMInternetAccess::TQPostURLReadResult(reportUrl, proxySettings, &callback, ignoredReply, &status)) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, kContext, "Posted updateResult URL <%s> to QUORL.",
                 reportUrl.c_str());
        return true;
    }
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext,
             "Post updateResult URL <%s> to QUORL failed. ErrorCode [%d]", reportUrl.c_str(),
             static_cast<int>(status));
    return false;
}

bool ReportUpdateStatus(const ProxyArguments& proxy, const QuorlRequestParameters& parameters,
                        const std::string& errorMessage) {
    const InternetProxySettings settings = ProxySettingsFromArguments(proxy);
    return ReportUpdateStatus(parameters, errorMessage, &settings);
}
