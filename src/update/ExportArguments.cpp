/*
 * Converts the UTF-16 arguments of the exported C entries into the update client's UTF-8 values.
 * ExportText converts each text, RequestFromCall fills the request values from it and
 * ProxyFromCall fills the proxy values. Numbers and flags are copied unchanged.
 */
#include "update/ExportArguments.h"

#include "platform/Utf.h"

namespace zavro::update {

std::string ExportText(const char16_t* text) {
    return platform::Utf16ToUtf8(text);
}

// Every text field goes through ExportText. Calls without a requestor package version get whatever
// ExportText makes of the header's default null.
QuorlRequestParameters RequestFromCall(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                       const char16_t* siteId, const char16_t* status, int32_t stage,
                                       const char16_t* vendor, const char16_t* packageName,
                                       const char16_t* language, const char16_t* userKey,
                                       const char16_t* requestorPackageVersion) {
    QuorlRequestParameters parameters;
    parameters.BaseUrl = ExportText(url);
    parameters.ProductId = productId;
    parameters.AppVersion = ExportText(appVersion);
    parameters.SiteId = ExportText(siteId);
    parameters.Status = ExportText(status);
    parameters.Stage = stage;
    parameters.Vendor = ExportText(vendor);
    parameters.PackageName = ExportText(packageName);
    parameters.Language = ExportText(language);
    parameters.UserKey = ExportText(userKey);
    parameters.RequestorPackageVersion = ExportText(requestorPackageVersion);
    return parameters;
}

ProxyArguments ProxyFromCall(const char16_t* server, int32_t port, int32_t authenticate,
                             const char16_t* additionalText, const char16_t* userName,
                             const char16_t* password) {
    ProxyArguments arguments;
    arguments.ProxyServer = ExportText(server);
    arguments.ProxyPort = port;
    // The whole int32 is copied. Unlike forceFull in the threat entries, this flag is not cut to
    // its low byte here.
    arguments.AuthenticationFlag = authenticate;
    arguments.AdditionalText = ExportText(additionalText);
    arguments.UserName = ExportText(userName);
    arguments.Password = ExportText(password);
    return arguments;
}

}  // namespace zavro::update
