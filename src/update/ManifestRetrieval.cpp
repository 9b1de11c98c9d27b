/*
 * Gathers manifest steps shared by the update flows: building and posting the manifest query,
 * checking the answer with AcceptManifest, parsing it, and validating a package URL. Each failure
 * path here records a cause, directly or through AcceptManifest, besides returning its failure
 * value.
 */
#include "update/ManifestRetrieval.h"

#include "http/TQAMInternetAccess.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "platform/LastError.h"
#include "update/HelperCB.h"
#include "update/ManifestSignature.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/UrlValidation.h"
#include "update/WebRequest.h"

namespace zavro::update {

ManifestFetch FetchQuorlManifest(const QuorlRequestParameters& parameters,
                                 const InternetProxySettings* proxySettings, uint32_t* status,
                                 std::string& body) {
    std::string query;
    // A request that is too long is a local failure. Status is set to 0, so an HTTP result from an
    // earlier call is not read as this call's.
    if (!ConstructWebRequest(parameters, query, kWebRequestChars, true)) {
        if (status) *status = 0;
        RecordQuorlFailure(QUORL_FAILURE_OTHER, parameters.BaseUrl,
                           "the request to the update service is too long");
        return ManifestFetch::RequestFailed;
    }
    CHelperCB callback;
    if (!TQAMInternetAccess::TQPostURLReadResult(query, proxySettings, &callback, body, status)) {
        RecordTransferCause(query, "the update service did not answer");
        return ManifestFetch::RequestFailed;
    }
    if (!AcceptManifest(parameters, query, body, proxySettings, "FetchQuorlManifest")) {
        // A refused body is cleared, so a caller that ignores the result has no unchecked text to
        // parse.
        body.clear();
        return ManifestFetch::Refused;
    }
    return ManifestFetch::Fetched;
}

bool ReadQuorlManifest(const std::string& body, TqXmlQuorlManifest::CQuorl& manifest, int& errorCode,
                       std::string& errorText) {
    // The outputs are reset first, so a success leaves no error code or text from an earlier call.
    errorCode = 0;
    errorText.clear();
    if (TqXmlQuorlManifest::ParseQuorlManifest(manifest, body.c_str(), &errorCode, &errorText)) return true;
    // The binding's error text is put into the recorded cause, so the record shows why parsing
    // failed.
    RecordQuorlFailure(QUORL_FAILURE_MANIFEST_UNREADABLE, {},
                       "the update service's answer is no manifest this client can read (" + errorText + ")");
    return false;
}

bool ReadQuorlManifestLogged(const std::string& body, TqXmlQuorlManifest::CQuorl& manifest,
                             const char* context) {
    int errorCode = 0;
    std::string errorText;
    if (!ReadQuorlManifest(body, manifest, errorCode, errorText)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, context,
                 "Failed to deserialize QUORL manifest XML; errorCode=<%d>, errorMsg=<%s>", errorCode,
                 errorText.c_str());
        return false;
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
             "Successfully deserialized QUORL manifest XML; %d packages avaialble",
             static_cast<int>(manifest.QuorlPackage().size()));
    return true;
}

bool ValidateDownloadUrl(const std::string& url, const char* context) {
    // The last error is cleared first, so the logged value comes from IsValidURL's own work.
    zavro::platform::SetLastError(0);
    const zavro::platform::HRESULT hr = IsValidURL(url);
    if (hr == zavro::platform::S_OK) return true;
    QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, context,
             "Validation of download url <%s> failed, hr = 0x%08X, GetLastError = [%d].", url.c_str(),
             static_cast<unsigned>(hr), static_cast<int>(zavro::platform::GetLastError()));
    RecordQuorlFailure(QUORL_FAILURE_OTHER, url, "the manifest names a package URL that is not valid");
    return false;
}

}  // namespace zavro::update
