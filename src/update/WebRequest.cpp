#include "update/WebRequest.h"

#include <cstdio>
#include <new>
#include <optional>

#include "http/UrlEscape.h"
#include "platform/Utf.h"
#include "update/MachineProbes.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

namespace {

std::string Escaped(const std::string& value) {
    std::optional<std::string> escaped = zavro::http::EscapeQueryValue(value);
    if (!escaped) throw std::bad_alloc();  // only when memory runs out
    return *escaped;
}

}  // namespace

std::string zavro::update::FormatWebRequest(const QuorlRequestParameters& p, const std::string& osName,
                                            int32_t servicePack, bool bGetManifest) {
    const char* format =
        bGetManifest ? "%s?product=%d&package=%s&stage=%d&vendor=%s&language=%s&userkey=%s&appversion=%s"
                       "&requestorpackageversion=%s&siteid=%s&status=%s&OS=%s&SP=%d&getmanifest=1"
                     : "%s?product=%d&package=%s&stage=%d&vendor=%s&language=%s&userkey=%s&appversion=%s"
                       "&requestorpackageversion=%s&siteid=%s&status=%s&OS=%s&SP=%d";
    // Each value is percent-encoded, so that "&", "=", "#" or a space in it can neither add a
    // parameter nor end the query. The OS name is encoded already.
    const std::string package = Escaped(p.PackageName), vendor = Escaped(p.Vendor),
                      language = Escaped(p.Language), userKey = Escaped(p.UserKey),
                      appVersion = Escaped(p.AppVersion), requestor = Escaped(p.RequestorPackageVersion),
                      siteId = Escaped(p.SiteId), status = Escaped(p.Status);
    auto print = [&](char* buffer, size_t size) {
        return std::snprintf(buffer, size, format, p.BaseUrl.c_str(), p.ProductId, package.c_str(), p.Stage,
                             vendor.c_str(), language.c_str(), userKey.c_str(), appVersion.c_str(),
                             requestor.c_str(), siteId.c_str(), status.c_str(), osName.c_str(), servicePack);
    };
    const int length = print(nullptr, 0);
    if (length <= 0) return {};
    std::string query(static_cast<size_t>(length) + 1, '\0');
    print(query.data(), query.size());
    query.resize(static_cast<size_t>(length));
    return query;
}

bool ConstructWebRequest(const QuorlRequestParameters& parameters, std::string& request, size_t requestChars,
                         bool bGetManifest) {
    request.clear();
    const std::string query = FormatWebRequest(parameters, GetOSName(), GetServicePack(), bGetManifest);
    const size_t length = zavro::platform::Utf8ToUtf16(query).size();
    // A cut query would be another request: parameters lost, "&getmanifest=1" among them.
    if (length + 1 > requestChars) {
        QuorlLog(
            LOG_LEVEL_ERROR, kQuorlLogSystem, "ConstructWebRequest",
            "The QUORL web request URL would be %zu characters long, more than the %zu allowed; it is not "
            "sent: %s",
            length, requestChars > 0 ? requestChars - 1 : 0, query.c_str());
        return false;
    }
    request = query;
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ConstructWebRequest", "QUORL web request URL: %s",
             request.c_str());
    return true;
}
