/*
 * Stores what a download worker reports so that the user-interface thread can read it. Progress
 * numbers go into relaxed atomics. HandOver writes the result fields under the mutex and publishes
 * the state afterwards, and each getter copies its field under the same mutex.
 */
#include "install/InstallStepsHandOver.h"

void CInstallStepsHandOver::SetDownloadRemaining(double remaining) {
    m_dRemaining.store(remaining, std::memory_order_relaxed);
}

void CInstallStepsHandOver::SetProgressBase(double base) {
    m_dBase.store(base, std::memory_order_relaxed);
}

void CInstallStepsHandOver::HandOver(const InstallStepsResult& result) {
    {
        std::lock_guard lock(m_fields);
        // A success without a file leaves the path fields as they are: the page reads an empty
        // path as "nothing newer".
        if (result.state == kStateProductDownloaded && !result.path.empty()) {
            m_strInstallerPath = result.path;
            m_strDownloadFolder = result.folder;
        } else if (result.state == kStateDefinitionsDownloaded && !result.path.empty()) {
            m_strDefsPath = result.path;
            m_strDefsFolder = result.folder;
        } else if (result.state == kStateFailed) {
            // A failure replaces only the error text; paths from an earlier success stay.
            m_strErrorText = result.errorText;
        }
    }
    // Set after the lock is released, so a reader that sees the new state also sees the fields
    // written before it.
    SetState(result.state);
}

#define ZAVRO_HANDOVER_GETTER(name, field)            \
    std::string CInstallStepsHandOver::name() const { \
        std::lock_guard lock(m_fields);               \
        return field;                                 \
    }
ZAVRO_HANDOVER_GETTER(InstallerPath, m_strInstallerPath)
ZAVRO_HANDOVER_GETTER(DownloadFolder, m_strDownloadFolder)
ZAVRO_HANDOVER_GETTER(DefsPath, m_strDefsPath)
ZAVRO_HANDOVER_GETTER(DefsFolder, m_strDefsFolder)
ZAVRO_HANDOVER_GETTER(ErrorText, m_strErrorText)
#undef ZAVRO_HANDOVER_GETTER
