/*
 * Runs one package download off the user-interface thread and reports it to the page. Start
 * captures the caller's UI language and launches a thread that restores it and calls Run, which
 * picks the product or definitions download by mode. Both go through Download, which readies the
 * folder, calls the update library with or without a proxy, and hands one InstallStepsResult to
 * the page. Progress returns through the static DownloadProgressCB to ShowProgress on the worker
 * given as userData. The destructor joins the thread through Wait.
 */
#include "install/InstallSteps.h"

#include <sys/stat.h>

#include <cwchar>
#include <exception>
#include <vector>

#include "install/DownloadFolder.h"
#include "install/FailureCause.h"
#include "install/InstallStepsHandOver.h"
#include "install/UpdateServiceAddress.h"
#include "log/ClientLog.h"
#include "platform/LastError.h"
#include "platform/UiLanguage.h"
#include "platform/Utf.h"
#include "quorl/quorl.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"

namespace {

constexpr const char* kSystem = "InstallZAVRO";
// Capacity, in UTF-16 units, of the buffer the library writes the downloaded file's path into.
constexpr uint32_t kPathChars = 1024;

// The HTTP layer's own error codes, the only ones with a text of their own.
constexpr uint32_t kFirstHttpError = 12000;
constexpr uint32_t kLastHttpError = 12999;

std::u16string Wide(const std::string& text) {
    return zavro::platform::Utf8ToUtf16(text);
}

// wcstol's reading: leading digits after optional blanks and sign; anything else gives 0.
int32_t PortNumber(const std::string& text) {
    // Each byte is widened on its own, which is enough for the digits, blanks and sign that wcstol
    // reads: "8080" gives 8080, while "" or "x1" gives 0.
    const std::wstring wide(text.begin(), text.end());
    return static_cast<int32_t>(std::wcstol(wide.c_str(), nullptr, 10));
}

}  // namespace

// What differs between the two downloads: the log context and label, the string ids of the package
// name and failure message, the requestor version sent, and the state handed over on success.
struct CInstallSteps::Package {
    const char* context;
    const char* label;
    uint32_t packageNameId;
    std::string requestorPackageVersion;
    int32_t successState;
    uint32_t failureMessageId;
};

CInstallSteps::CInstallSteps(IInstallStepsPage* page, int32_t mode, InstallStepsSettings settings)
    : m_pPage(page), m_nMode(mode), m_settings(std::move(settings)) {}

CInstallSteps::~CInstallSteps() {
    Wait();
}

void CInstallSteps::Start() {
    // A previous thread is joined first, since assigning to a joinable std::thread terminates the
    // process.
    Wait();
    // Messages for the error page in the language the user-interface thread chose.
    const uint16_t language = zavro::platform::GetThreadUILanguage();
    // The language is captured by value and set on the new thread before Run, so the strings
    // loaded there match the caller's language.
    m_thread = std::thread([this, language] {
        zavro::platform::SetThreadUILanguage(language);
        Run();
    });
}

void CInstallSteps::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

void CInstallSteps::Run() {
    // The edge of the worker's thread: whatever goes wrong ends as a failed download, never the process.
    try {
        // Any other mode returns with no download and no hand-over.
        if (m_nMode == kInstallStepsProduct) {
            MIQUORLDownloadNow();
        } else if (m_nMode == kInstallStepsDefinitions) {
            MIQUORLDownloadTDNow();
        }
    } catch (const std::exception& error) {
        ReportUnexpectedFailure(error.what());
    } catch (...) {
        ReportUnexpectedFailure("unknown exception");
    }
}

// It is noexcept because it runs inside Run's catch handlers; the inner try swallows any failure
// of logging, loading text or the page.
void CInstallSteps::ReportUnexpectedFailure(const char* what) noexcept {
    try {
        ClientLog(LOG_LEVEL_ERROR, kSystem, "CInstallSteps::Run", "The download stopped on an error: %s.",
                  what);
        InstallStepsResult failure;
        failure.state = kStateFailed;
        failure.errorText = MfcHelper::LoadText(
            m_nMode == kInstallStepsDefinitions ? IDS_DEFINITIONS_NOT_LOADED : IDS_INSTALLER_DOWNLOAD_FAILED);
        if (m_pPage) m_pPage->HandOver(failure);
    } catch (...) {
        // The page cannot be told: nothing more can be done on this thread.
    }
}

bool CInstallSteps::MIQUORLDownloadNow() {
    return Download({"CInstallSteps::MIQUORLDownloadNow", "software", IDS_SOFTWARE_PACKAGE,
                     m_settings.version, kStateProductDownloaded, IDS_INSTALLER_DOWNLOAD_FAILED});
}

bool CInstallSteps::MIQUORLDownloadTDNow() {
    return Download({"CInstallSteps::MIQUORLDownloadTDNow", "threat definitions", IDS_DEFINITIONS_PACKAGE,
                     "-2", kStateDefinitionsDownloaded, IDS_DEFINITIONS_NOT_LOADED});
}

bool CInstallSteps::Download(const Package& package) {
    // All arguments are built as locals first, so the c_str pointers passed to the library stay
    // valid for the whole call.
    const std::u16string vendor = Wide(m_settings.vendor);
    const std::u16string siteId = Wide(MfcHelper::LoadText(IDS_SITE_ID));
    const std::u16string url = Wide(UpdateServiceAddress());
    const std::u16string language = Wide(m_settings.languageCode);
    const std::u16string packageName = Wide(MfcHelper::LoadText(package.packageNameId));
    const std::string folder = GetDownloadFolder();
    const std::u16string downloadFolder = Wide(folder);
    const std::u16string appVersion = Wide(m_settings.version);
    const std::u16string requestorVersion = Wide(package.requestorPackageVersion);
    const std::u16string status = u"5";
    const std::u16string empty;

    std::string why;
    // A folder that fails the checks stops the download before the library is called, and the page
    // still gets a failed hand-over.
    if (!PrepareDownloadFolder(folder, why)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, package.context,
                  "Nothing is downloaded into %s: %s. It must belong to this user alone.", folder.c_str(),
                  why.c_str());
        InstallStepsResult refused;
        refused.state = kStateFailed;
        refused.errorText = MfcHelper::LoadText(package.failureMessageId);
        if (m_pPage) m_pPage->HandOver(refused);
        return false;
    }

    // Zero-filled so that a path the library never writes reads as empty.
    std::vector<char16_t> path(kPathChars, u'\0');
    uint32_t httpStatus = 0;
    int32_t result;
    if (m_settings.proxyServerGiven) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, package.context,
                  "There is a proxy so we will call QuorlProxyDownload.");
        const std::u16string proxyServer = Wide(m_settings.proxyServer);
        const std::u16string proxyUser = Wide(m_settings.proxyUser);
        const std::u16string proxyPassword = Wide(m_settings.proxyPassword);
        result = QuorlProxyDownload(
            proxyServer.c_str(), PortNumber(m_settings.proxyPort), m_settings.proxyUserGiven ? 1 : 0,
            empty.c_str(), proxyUser.c_str(), proxyPassword.c_str(), url.c_str(), m_settings.productCode,
            appVersion.c_str(), siteId.c_str(), status.c_str(), 0, vendor.c_str(), packageName.c_str(),
            language.c_str(), empty.c_str(), requestorVersion.c_str(), downloadFolder.c_str(), path.data(),
            kPathChars, &httpStatus, &CInstallSteps::DownloadProgressCB, this);
    } else {
        ClientLog(LOG_LEVEL_TRACE, kSystem, package.context,
                  "There is no proxy so we will call QuorlDownload.");
        result = QuorlDownload(url.c_str(), m_settings.productCode, appVersion.c_str(), siteId.c_str(),
                               status.c_str(), 0, vendor.c_str(), packageName.c_str(), language.c_str(),
                               empty.c_str(), requestorVersion.c_str(), downloadFolder.c_str(), path.data(),
                               kPathChars, &httpStatus, &CInstallSteps::DownloadProgressCB, this);
    }

    InstallStepsResult handOver;
    if (result != 0) {
        const std::string downloaded = zavro::platform::Utf16ToUtf8(path.data());
        struct stat status {};
        // A non-zero result is success, but path and folder are filled in only when the library
        // named a file and lstat finds it. Otherwise the success state goes over with an empty
        // path.
        if (!downloaded.empty() && ::lstat(downloaded.c_str(), &status) == 0) {
            ClientLog(LOG_LEVEL_TRACE, kSystem, package.context,
                      "We have downloaded the latest version of the %s.", package.label);
            handOver.path = downloaded;
            handOver.folder = folder;
        }
        handOver.state = package.successState;
    } else {
        ClientLogError(zavro::platform::GetLastError(), LOG_LEVEL_ERROR, kSystem, package.context,
                       "It has failed to download the latest version of the %s.", package.label);
        // httpStatus stays 0 when no response arrived. Statuses 200 and 503 get no status line,
        // and any other code is logged through HttpStatusText.
        if (httpStatus == 0) {
            ClientLog(LOG_LEVEL_TRACE, kSystem, package.context,
                      "Micro installer %s package download failed before request", package.label);
        } else if (httpStatus != 200 && httpStatus != 503) {
            ClientLog(LOG_LEVEL_TRACE, kSystem, package.context, "%s", HttpStatusText(httpStatus).c_str());
        }
        handOver.errorText = MfcHelper::LoadText(package.failureMessageId);
        // The download's own cause, when it knows one, goes on a line of its own: an untrusted
        // manifest is no network trouble, and the user is told what it was.
        if (const std::string cause = DownloadFailureCause(); !cause.empty()) {
            ClientLog(LOG_LEVEL_ERROR, kSystem, package.context, "The %s download failed: %s", package.label,
                      cause.c_str());
            handOver.errorText = WithCause(handOver.errorText, cause);
        }
        handOver.state = kStateFailed;
    }
    // With a page, every call hands over exactly once, either here or in the folder refusal above.
    if (m_pPage) m_pPage->HandOver(handOver);
    return result != 0;
}

uint8_t CInstallSteps::DownloadProgressCB(void* userData, const char16_t*, int32_t phase, int32_t total,
                                          uint32_t done, int32_t*) {
    auto* self = static_cast<CInstallSteps*>(userData);
    // Without a worker or a page, the download simply goes on with nothing shown.
    if (!self || !self->m_pPage) return 1;
    // Called from the update library: nothing may unwind into it. A page that cannot follow the
    // progress stops the download, which then fails.
    try {
        return self->ShowProgress(phase, total, done);
    } catch (...) {
        try {
            ClientLog(LOG_LEVEL_ERROR, kSystem, "CInstallSteps::DownloadProgressCB",
                      "The progress could not be shown; the download is stopped.");
        } catch (...) {
        }
        return 0;
    }
}

uint8_t CInstallSteps::ShowProgress(int32_t phase, int32_t total, uint32_t done) {
    // total passes through uint32_t, so a negative value reads as a large count rather than as
    // zero or less.
    const double totalCount = static_cast<double>(static_cast<uint32_t>(total));
    // A zero total carries no progress: the bar stays where it is.
    if (totalCount > 0) {
        // The remaining share of the span: with span 40, done 250 and total 1000, it is 40 * 0.75
        // = 30.
        const double remaining = m_pPage->DownloadSpan() * (1.0 - static_cast<double>(done) / totalCount);
        m_pPage->SetDownloadRemaining(remaining);
    }
    // When the phase reports success, the bar's base moves to 65 for definitions and to 25
    // otherwise.
    if (phase == QUORL_STATE_SUCCEEDED)
        m_pPage->SetProgressBase(m_nMode == kInstallStepsDefinitions ? 65 : 25);
    return m_bContinue ? 1 : 0;
}

std::string HttpStatusText(uint32_t status) {
    const long code = static_cast<long>(status);
    std::string text;
    // Only codes 12000 to 12999 get a system text, so 404 gives "HTTP Error:404".
    if (status >= kFirstHttpError && status <= kLastHttpError)
        text = zavro::platform::FormatSystemMessage(status);
    // At most two trailing CR or LF characters are stripped, so a text ending in "\r\n" loses
    // both.
    for (int i = 0; i < 2 && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i)
        text.pop_back();
    if (text.empty()) return "HTTP Error:" + std::to_string(code);
    return std::to_string(code) + ":" + text;
}
