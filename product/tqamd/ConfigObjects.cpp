/*
 * Bus methods of the configuration objects. Each method first passes its name to Intercept and
 * returns an empty result when Intercept says so. Otherwise it hands the work to the configuration
 * store, reports a failing HRESULT through Refuse, and logs a trace line on success.
 */
#include "ConfigObjects.h"

#include "ProductFolders.h"
#include "log/ClientLog.h"
#include "service/QtText.h"

using namespace zavro::platform;

using zavro::service::ToQString;
using zavro::service::ToU16String;

QString CConfigObject::GetConfig() {
    if (Intercept("GetConfig")) return {};
    std::u16string text;
    std::string error;
    HRESULT hr = ReadConfig(m_kind, text, error);
    if (FAILED(hr)) {
        Refuse("GetConfig", hr, error);
        return {};
    }
    return ToQString(text);
}

void CConfigObject::SetConfig(const QString& xml) {
    if (Intercept("SetConfig")) return;
    std::string error;
    HRESULT hr = WriteConfig(m_kind, ToU16String(xml), error);
    if (FAILED(hr)) {
        Refuse("SetConfig", hr, error);
        return;
    }
    Log(LOG_LEVEL_TRACE, "SetConfig", "Stored " + ConfigFilePath(m_kind) + ".");
    // ConfigChanged is emitted only after a stored document, never for a refused or failed write.
    emit ConfigChanged();
}

int CServiceObject::IsAlive() {
    if (Intercept("IsAlive")) return 0;
    return 1;
}

QString CServiceObject::GetInstallFolder() {
    if (Intercept("GetInstallFolder")) return {};
    return QString::fromStdString(InstallFolder());
}

void CActiveProtectionObject::EnableAP() {
    if (Intercept("EnableAP")) return;
    std::string error;
    HRESULT hr = WriteActiveProtectionConfig(true, error);
    if (FAILED(hr)) {
        Refuse("EnableAP", hr, error);
        return;
    }
    Log(LOG_LEVEL_TRACE, "EnableAP", "Active protection is on.");
}

void CFirewallObject::FwResetToDefault(int scope, int simpleMode) {
    if (Intercept("FwResetToDefault")) return;
    if (scope != 0) {
        Refuse("FwResetToDefault", E_INVALIDARG, "only the whole firewall (scope 0) can be reset");
        return;
    }
    std::string error;
    // Any nonzero simpleMode counts as simple mode, so 2 behaves like 1.
    HRESULT hr = WriteFirewallDefaults(simpleMode != 0, error);
    if (FAILED(hr)) {
        Refuse("FwResetToDefault", hr, error);
        return;
    }
    Log(LOG_LEVEL_TRACE, "FwResetToDefault",
        std::string("The firewall is back to its defaults") + (simpleMode ? ", in simple mode." : "."));
}
