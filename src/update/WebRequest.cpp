/*
 * Builds the update service's query URL from the request parameters plus an OS name and service
 * pack. FormatWebRequest produces the full text. ConstructWebRequest supplies this machine's
 * values, cuts the result to the caller's limit and logs it.
 */
#include "update/WebRequest.h"

#include <cstdio>

#include "platform/Utf.h"
#include "update/MachineProbes.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

std::string zavro::update::FormatWebRequest(const QuorlRequestParameters& p, const std::string& osName,
                                            int32_t servicePack, bool bGetManifest) {
    const char* format =
        bGetManifest ? "%s?product=%d&package=%s&stage=%d&vendor=%s&language=%s&userkey=%s&appversion=%s"
                       "&requestorpackageversion=%s&siteid=%s&status=%s&OS=%s&SP=%d&getmanifest=1"
                     : "%s?product=%d&package=%s&stage=%d&vendor=%s&language=%s&userkey=%s&appversion=%s"
                       "&requestorpackageversion=%s&siteid=%s&status=%s&OS=%s&SP=%d";
    // The same argument list serves both passes: one measures the text, the other writes it.
    auto print = [&](char* buffer, size_t size) {
        return std::snprintf(buffer, size, format, p.BaseUrl.c_str(), p.ProductId, p.PackageName.c_str(),
                             p.Stage, p.Vendor.c_str(), p.Language.c_str(), p.UserKey.c_str(),
                             p.AppVersion.c_str(), p.RequestorPackageVersion.c_str(), p.SiteId.c_str(),
                             p.Status.c_str(), osName.c_str(), servicePack);
    };
    // snprintf with a null buffer and size 0 writes nothing and returns the length the text needs,
    // without the terminator; a negative value means formatting failed, which gives an empty
    // query.
    const int length = print(nullptr, 0);
    if (length <= 0) return {};
    // The extra byte holds the terminator that snprintf always writes; the resize below removes it
    // again.
    std::string query(static_cast<size_t>(length) + 1, '\0');
    print(query.data(), query.size());
    query.resize(static_cast<size_t>(length));
    return query;
}

void ConstructWebRequest(const QuorlRequestParameters& parameters, std::string& request, size_t requestChars,
                         bool bGetManifest) {
    const std::string query = FormatWebRequest(parameters, GetOSName(), GetServicePack(), bGetManifest);
    // Converting to UTF-16 makes the cut count UTF-16 units, the unit of the caller's buffer. With
    // requestChars 1024 at most 1023 remain, and requestChars 0 leaves an empty request.
    std::u16string wide = zavro::platform::Utf8ToUtf16(query);
    zavro::platform::TruncateUtf16(wide, requestChars > 0 ? requestChars - 1 : 0);
    request = zavro::platform::Utf16ToUtf8(wide);
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ConstructWebRequest", "QUORL web request URL: %s",
             request.c_str());
}
