/*
 * Applies the installer's first settings to parsed service, scan and e-mail configuration
 * documents. The setters write chosen values and leave the other parts of each document as they
 * were. The scan edits share a helper that finds or adds the custom-scan setting.
 * SetRunningProcessScan reports whether manual results were shown, so that a caller can later call
 * RestoreManualScanResults.
 */
#include "install/ConfigurationEdits.h"

namespace {

// Scan type values in the scan documents: 0 for a quick scan, 2 for a custom scan.
constexpr unsigned kQuickScan = 0;
constexpr unsigned kCustomScan = 2;

// Returns the first setting whose scan type is kCustomScan, appending one with that type when none
// matches, so the edits always have a target.
TqXmlScanConfig::CScanSetting& CustomScanSetting(TqXmlScanConfig::CScanConfig& config) {
    auto& settings = config.MutableScanSettings().ScanSetting();
    for (const auto& item : settings.items()) {
        if (item->ScanType() == kCustomScan) return *item;
    }
    auto& added = settings.append();
    added.SetScanType(kCustomScan);
    return added;
}

}  // namespace

void SetRavenringOptIn(TqXmlServiceConfig::CServiceConfig& config, bool optIn) {
    config.SetOptInToRavenring(optIn);
    config.SetOptInToRavenringUploadFiles(optIn);
}

bool HasRavenringOptIn(const TqXmlServiceConfig::CServiceConfig& config, bool optIn) {
    return static_cast<bool>(config.OptInToRavenring()) == optIn &&
           static_cast<bool>(config.OptInToRavenringUploadFiles()) == optIn;
}

void SetAutoDisposition(TqXmlScanConfig::CScanConfig& config) {
    config.SetShowUserScanResultsScheduled(false);
    config.SetDefaultConfig(false);
}

void SetDefaultScheduledScan(TqXmlScanConfig::CScanConfig& config) {
    auto& schedules = config.MutableScanSchedules().ScanSchedule();
    // Clearing first drops any schedules the service had, so only the one appended below remains.
    schedules.clear();
    auto& schedule = schedules.append();
    schedule.SetScheduleID(1);
    schedule.SetScanScheduleName("Default Quick Scan");
    schedule.SetScanType(kQuickScan);
    schedule.SetStartTime("23:00");
    // Only Sunday is enabled; each other day is set to false explicitly rather than left absent.
    schedule.SetEnableSun(true);
    schedule.SetEnableMon(false);
    schedule.SetEnableTue(false);
    schedule.SetEnableWed(false);
    schedule.SetEnableThu(false);
    schedule.SetEnableFri(false);
    schedule.SetEnableSat(false);
    schedule.SetEnabled(true);
    schedule.MutableScanSetting().SetScanType(kQuickScan);
}

void SetEmailScanningSwitch(TqXmlServiceConfig::CServiceConfig& service) {
    service.SetEmailAV(true);
}

void SetEmailScanning(TqXmlEmailAVConfig::CEmailConfig& email) {
    email.SetEnabled(true);
    email.SetOutlookClientEnabled(false);
    email.SetOutlookExpressClientEnabled(false);
    email.SetOtherClientEnabled(true);
    email.SetSpamFilteringEnabled(false);
}

bool SetRunningProcessScan(TqXmlScanConfig::CScanConfig& config) {
    auto& setting = CustomScanSetting(config);
    setting.SetTQCS_OPT_SCAN_PROCESSES(true);
    setting.SetTQCS_OPT_SCAN_PROCESSES_DEEP(true);
    setting.SetTQCS_OPT_SCAN_ALL_LOCAL_DRIVES(false);
    setting.SetTQCS_OPT_SCAN_COOKIES(false);
    setting.SetTQCS_OPT_SCAN_REGISTRY(false);
    setting.SetTQCS_OPT_SCAN_FILES(false);
    setting.SetTQCS_OPT_SCAN_ARCHIVES(false);
    setting.SetTQCS_OPT_SCAN_ROOTKITS(false);
    setting.SetPathsToScanEnabled(false);
    // The path list is emptied as well as disabled, so no earlier paths stay in the setting.
    setting.MutablePathsToScan().Paths().clear();

    // The value is changed only when it was shown. RestoreManualScanResults sets it back to true
    // unconditionally, so the returned flag decides whether to call it.
    const bool shownBefore = config.ShowUserScanResultsManual();
    if (shownBefore) config.SetShowUserScanResultsManual(false);
    return shownBefore;
}

void RestoreManualScanResults(TqXmlScanConfig::CScanConfig& config) {
    config.SetShowUserScanResultsManual(true);
}
