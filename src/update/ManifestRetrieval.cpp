#include "ManifestRetrieval.h"

#include "HelperCB.h"
#include "QuorlManifest/ParseQuorlManifest.h"
#include "TQAMInternetAccess.h"
#include "WebRequest.h"

bool FetchQuorlManifest(const QuorlRequestParameters& parameters, const InternetProxySettings* proxySettings,
                        uint32_t* status, std::string& body) {
    std::string query;
    ConstructWebRequest(parameters, query, kWebRequestChars, true);
    CHelperCB callback;
    return TQAMInternetAccess::TQPostURLReadResult(query, proxySettings, &callback, body, status);
}

bool ReadQuorlManifest(const std::string& body, TqXmlQuorlManifest::CQuorl& manifest, int& errorCode,
                       std::string& errorText) {
    errorCode = 0;
    errorText.clear();
    return TqXmlQuorlManifest::ParseQuorlManifest(manifest, body.c_str(), &errorCode, &errorText);
}
