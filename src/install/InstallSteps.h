#pragma once
// A download worker: fetches one package (the product installer or the threat definitions) from
// the update service on its own thread and hands the result to the progress page.
//
// The page owns the worker: Start() launches the thread, and the destructor (or Wait()) joins
// it, so a worker never outlives the page it writes to. Start one worker after the other.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "install/InstallStepsPage.h"

// Values of the application object the request is made of.
struct InstallStepsSettings {
    std::string vendor;        // m_strVendor
    std::string languageCode;  // m_strLanguageCode
    int32_t productCode = 0;   // m_nNewProductCode
    std::string version;       // m_strVersion
    bool proxyServerGiven = false;
    std::string proxyServer;
    std::string proxyPort;
    bool proxyUserGiven = false;
    std::string proxyUser;
    std::string proxyPassword;
};

inline constexpr int32_t kInstallStepsProduct = 1;
inline constexpr int32_t kInstallStepsDefinitions = 4;

class CInstallSteps {
public:
    CInstallSteps(IInstallStepsPage* page, int32_t mode, InstallStepsSettings settings);
    ~CInstallSteps();
    CInstallSteps(const CInstallSteps&) = delete;
    CInstallSteps& operator=(const CInstallSteps&) = delete;

    // Runs the download on a new thread, in the calling thread's user-interface language; a mode
    // other than 1 or 4 ends it without doing anything.
    void Start();
    // Waits until the thread has ended.
    void Wait();

    // The download itself, on the calling thread; the result of the update interface.
    bool MIQUORLDownloadNow();
    bool MIQUORLDownloadTDNow();

    // The update interface's progress function; userData is the worker.
    static uint8_t DownloadProgressCB(void* userData, const char16_t* text, int32_t phase, int32_t total,
                                      uint32_t done, int32_t* flag);

private:
    struct Package;
    void Run();
    bool Download(const Package& package);
    // Logs an error that escaped the download and hands the page its failure.
    void ReportUnexpectedFailure(const char* what) noexcept;
    uint8_t ShowProgress(int32_t phase, int32_t total, uint32_t done);

    IInstallStepsPage* m_pPage;
    bool m_bContinue = true;  // never cleared: a started download runs to its end
    int32_t m_nMode;
    InstallStepsSettings m_settings;
    std::thread m_thread;
};

// The text logged for an HTTP status of a failed download: "%ld:%s" with the system's text for it,
// or "HTTP Error:%ld" when the system has none.
std::string HttpStatusText(uint32_t status);
