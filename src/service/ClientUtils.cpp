/*
 * Client wrappers over the product service's interfaces. Each public function synchronises the
 * connection, takes an interface pointer from CServerConnection, makes one call and answers with a
 * bool, logging each failure it detects. Three templates hold the shared shape: GetDocument turns
 * the returned XML text into a configuration document, SetDocument serialises a document before
 * sending it, and Act makes a call that carries no document. A failing HRESULT is thrown as
 * ComCallFailed, so it lands in the same catch as any other exception and logs the function's own
 * exception text.
 */
#include "service/ClientUtils.h"

#include "lmx/Serialization.h"
#include "log/ClientLog.h"
#include "platform/Utf.h"
#include "service/ServerConnection.h"

using namespace zavro::platform;

namespace ClientUtils {

namespace {

constexpr const char* kSystem = "InstallZAVRO";

// A failing HRESULT of the service call, caught with every other failure at the function's edge.
struct ComCallFailed {};
constexpr const char* kNoConnection = "There is no connection to the TQAM service.";

// Prefixes the function name, e.g. "ClientUtils::StartScan", as the context of every record.
std::string Context(const char* function) {
    return std::string("ClientUtils::") + function;
}

// Messages travel as the argument of a "%s" format, so a % inside them is never read as a
// conversion.
void LogError(const char* function, const char* format, const char* argument = nullptr) {
    ClientLog(LOG_LEVEL_ERROR, kSystem, Context(function).c_str(), format, argument);
}

// Reading a document: one call that returns its text, then the text into the document. An
// empty text is false without a record.
template <class Document, class Ptr, class Call>
bool GetDocument(const char* function, const char* label, const char* exceptionText, Ptr (*accessor)(),
                 Call&& call, Document& document) {
    try {
        // Synchronising comes before the accessor is asked. A null pointer from the accessor is
        // logged as no connection and returned as false rather than thrown.
        CServerConnection::SynchronizeConnectionState(false);
        Ptr object = accessor();
        if (!object) {
            LogError(function, "%s", kNoConnection);
            return false;
        }
        std::u16string xml;
        // Turning the failure into an exception sends it to the catch below, the one place that
        // logs exceptionText.
        if (FAILED(call(*object, xml))) throw ComCallFailed();
        // An empty reply is false with no record, unlike a text that fails to deserialise.
        if (xml.empty()) return false;
        int code = 0;
        std::string error;
        // The numeric code is not used; the error text, when there is one, is added to the record.
        if (lmx::Deserialize(xml, document, &code, &error)) return true;
        if (error.empty())
            ClientLog(LOG_LEVEL_ERROR, kSystem, Context(function).c_str(), "Failed to deserialize %s.",
                      label);
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, Context(function).c_str(), "Error deserializing %s--%s",
                      label, error.c_str());
        return false;
    } catch (...) {
        // This also catches whatever the accessor, the call or Deserialize throw.
        LogError(function, "%s", exceptionText);
        return false;
    }
}

// Writing a document: serialised first, so a document that cannot be written never reaches
// the service.
template <class Document, class Ptr, class Call>
bool SetDocument(const char* function, const char* label, const char* exceptionText, Ptr (*accessor)(),
                 Call&& call, const Document& document) {
    std::u16string xml;
    int code = 0;
    std::string error;
    // Serialising before the try means a document that cannot be written is rejected and logged
    // before any connection is touched.
    if (!lmx::Serialize(document, xml, &code, &error)) {
        if (error.empty())
            ClientLog(LOG_LEVEL_ERROR, kSystem, Context(function).c_str(), "Failed to serialize %s.", label);
        else
            ClientLog(LOG_LEVEL_ERROR, kSystem, Context(function).c_str(), "Error serializing %s--%s", label,
                      error.c_str());
        return false;
    }
    try {
        CServerConnection::SynchronizeConnectionState(false);
        Ptr object = accessor();
        if (!object) {
            LogError(function, "%s", kNoConnection);
            return false;
        }
        if (FAILED(call(*object, xml))) throw ComCallFailed();
        return true;
    } catch (...) {
        LogError(function, "%s", exceptionText);
        return false;
    }
}

// An action without a document: synchronise, take the object, make the call.
template <class Ptr, class Call>
bool Act(const char* function, const char* exceptionText, Ptr (*accessor)(), Call&& call,
         const char* noConnection = kNoConnection) {
    try {
        CServerConnection::SynchronizeConnectionState(false);
        Ptr object = accessor();
        if (!object) {
            LogError(function, "%s", noConnection);
            return false;
        }
        if (FAILED(call(*object))) throw ComCallFailed();
        return true;
    } catch (...) {
        LogError(function, "%s", exceptionText);
        return false;
    }
}

std::string ToUtf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

}  // namespace

// Returns a pointer into folder, valid as long as folder is neither changed nor destroyed. It is
// null when the call fails or the path is empty, and folder is then left as it was.
const char* GetServiceInstallFolder(std::string& folder) {
    std::u16string path;
    bool ok = Act("GetServiceInstallFolder", "An exception was caught in GetServiceInstallPath.",
                  &CServerConnection::ITQServiceInterface,
                  [&](ITQService& service) { return service.GetInstallFolder(path); });
    if (!ok || path.empty()) return nullptr;
    folder = ToUtf8(path);
    return folder.c_str();
}

bool GetServiceProperties(TqXmlServiceConfig::CServiceConfig& config) {
    return GetDocument(
        "GetServiceProperties", "service config", "An exception was caught in GetServiceProperties.",
        &CServerConnection::ITQServiceInterface,
        [](ITQService& service, std::u16string& xml) { return service.GetConfig(xml); }, config);
}

bool SetServiceProperties(const TqXmlServiceConfig::CServiceConfig& config) {
    return SetDocument(
        "SetServiceProperties", "service config", "An exception was caught in SetServiceProperties.",
        &CServerConnection::ITQServiceInterface,
        [](ITQService& service, const std::u16string& xml) { return service.SetConfig(xml); }, config);
}

bool StartScan() {
    constexpr int32_t kProcessScan = 2;
    // The call and its HRESULT are logged at verbose level before and after, in addition to Act's
    // own error handling.
    return Act("StartScan", "Caught an exception while calling Scan().",
               &CServerConnection::ITQScanControlInterface, [](ITQScanControl& scan) {
                   const std::string context = Context("StartScan");
                   ClientLog(LOG_LEVEL_VERBOSE, kSystem, context.c_str(), "Calling Scan(\"%d\").",
                             kProcessScan);
                   HRESULT hr = scan.Scan(kProcessScan);
                   ClientLog(LOG_LEVEL_VERBOSE, kSystem, context.c_str(), "Scan(\"%d\") returned 0x%08X.",
                             kProcessScan, static_cast<uint32_t>(hr));
                   return hr;
               });
}

bool GetScanProperties(TqXmlScanConfig::CScanConfig& config) {
    return GetDocument(
        "GetScanProperties", "scan config",
        "An exception was caught in GetScanProperties. The COM method GetConfig most likely failed.",
        &CServerConnection::ITQScanControlInterface,
        [](ITQScanControl& scan, std::u16string& xml) { return scan.GetConfig(xml); }, config);
}

bool SetScanProperties(const TqXmlScanConfig::CScanConfig& config) {
    return SetDocument(
        "SetScanProperties", "scan config", "An exception was caught in SetScanProperties.",
        &CServerConnection::ITQScanControlInterface,
        [](ITQScanControl& scan, const std::u16string& xml) { return scan.SetConfig(xml); }, config);
}

bool ApEnableAp() {
    return Act("ApEnableAp", "Caught exception while trying to enable AP.",
               &CServerConnection::ITQActiveProtectionInterface, [](ITQActiveProtection& ap) {
                   HRESULT hr = ap.EnableAP();
                   ClientLog(LOG_LEVEL_VERBOSE, kSystem, Context("ApEnableAp").c_str(),
                             "EnableAP() returned hr = 0x%08X.", static_cast<uint32_t>(hr));
                   return hr;
               });
}

// Not built on Act because version is written even when the call fails. A failing HRESULT is
// logged but not thrown, leaving version "0", date untouched and false returned. Only an exception
// leaves both outputs as they were.
bool GetLocalDefVersion(std::string& version, std::string& date) {
    const std::string context = Context("GetLocalDefVersion");
    try {
        CServerConnection::SynchronizeConnectionState(false);
        ITQThreatDefinitionsPtr definitions = CServerConnection::ITQThreatDefinitionsInterface();
        if (!definitions) {
            LogError("GetLocalDefVersion", "%s", kNoConnection);
            return false;
        }
        uint32_t number = 0;
        std::u16string text;
        HRESULT hr = definitions->GetLocalDefVersion(number, text);
        bool ok = SUCCEEDED(hr);
        if (ok) {
            date = ToUtf8(text);
            ClientLog(LOG_LEVEL_VERBOSE, kSystem, context.c_str(),
                      "Got the local def version of %u with a date of \"%s\".", number, date.c_str());
        } else {
            // Whatever the call left in number is discarded, so a failing HRESULT always yields
            // version "0".
            number = 0;
            ClientLog(
                LOG_LEVEL_ERROR, kSystem, context.c_str(),
                "Caught an exception in GetLocalDefVersion trying to get the current def version number.");
        }
        version = std::to_string(number);
        return ok;
    } catch (...) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, context.c_str(),
                  "Caught an exception in GetLocalDefVersion. Cannot get the current version.");
        return false;
    }
}

bool AreDefsFresh(bool& fresh) {
    // The answer goes into a local first, so fresh is written only when the whole call succeeded.
    bool answer = false;
    bool ok = Act(
        "AreDefsFresh", "Caught an exception while calling GetDefFreshness().",
        &CServerConnection::ITQThreatDefinitionsInterface,
        [&](ITQThreatDefinitions& definitions) {
            HRESULT hr = definitions.GetDefFreshness(answer);
            ClientLog(LOG_LEVEL_VERBOSE, kSystem, Context("AreDefsFresh").c_str(),
                      "AreDefsFresh() returned hr = 0x%08X.", static_cast<uint32_t>(hr));
            return hr;
        },
        "There is no connection to the definitions controller.");
    if (ok) fresh = answer;
    return ok;
}

bool ApplyThreatUpdate(const char* path) {
    // A null path returns false without a record.
    if (!path) return false;
    // Built here because Act takes a plain pointer; the string lives until this function returns,
    // which is past the Act call.
    std::string exceptionText =
        std::string("Caught an exception calling ITQThreatDefinitionsPtr::ApplyThreatUpdate(\"") + path +
        "\").";
    return Act(
        "ApplyThreatUpdate", exceptionText.c_str(), &CServerConnection::ITQThreatDefinitionsInterface,
        [&](ITQThreatDefinitions& definitions) { return definitions.ApplyThreatUpdate(Utf8ToUtf16(path)); });
}

bool GetSoftwareUpdateProperties(TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig& config) {
    return GetDocument(
        "GetSoftwareUpdateProperties", "software update config",
        "An exception was caught in GetSoftwareUpdateProperties.",
        &CServerConnection::ITQSoftwareUpdatesInterface,
        [](ITQSoftwareUpdates& updates, std::u16string& xml) { return updates.GetConfig(xml); }, config);
}

bool GetEmailAvProperties(TqXmlEmailAVConfig::CEmailConfig& config) {
    // Unlike the other getters, the exception text names no function, but the record's context
    // still does.
    return GetDocument(
        "GetEmailAvProperties", "emailav config", "An exception was caught.",
        &CServerConnection::ITQEmailAVInterface,
        [](ITQEmailAV& email, std::u16string& xml) { return email.GetConfig(xml); }, config);
}

bool SetEmailAvProperties(const TqXmlEmailAVConfig::CEmailConfig& config) {
    return SetDocument(
        "SetEmailAvProperties", "emailav config", "An exception was caught.",
        &CServerConnection::ITQEmailAVInterface,
        [](ITQEmailAV& email, const std::u16string& xml) { return email.SetConfig(xml); }, config);
}

bool ResetFirewallConfigDefaults() {
    // The two arguments go to the service unchanged; the call carries no document.
    return Act("ResetFirewallConfigDefaults", "An exception was caught in FwResetToDefault.",
               &CServerConnection::ITQFirewallInterface,
               [](ITQFirewall& firewall) { return firewall.FwResetToDefault(0, 1); });
}

}  // namespace ClientUtils
