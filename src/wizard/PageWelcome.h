#pragma once
// CPageWelcome: the first page of a normal run. It greets the user, links to the licence agreement
// and lets the user choose another installation folder; accepting checks and commits the folder.

#include <memory>
#include <string>

#include "log/ClientLoggerInit.h"
#include "wizard/InstallFolder.h"
#include "wizard/StackedPage.h"

class CPageWelcome : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageWelcome(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    void OnOK() override;

    // Checks the folder shown on the page and makes it the installation folder; false (after
    // telling the user, and with the default folder back) when it cannot be used.
    bool _CommitChanges();
    void OnBrowse();
    void OnRevert();

    // The questions the folder checks ask the system (tests give their own answers).
    void SetFolderSystem(zavro::wizard::FolderSystem system) { m_folderSystem = std::move(system); }

private:
    void OnLicenseLink();
    void UpdateRevertButton();
    void ShowFileError(uint32_t error, const std::string& path);

    // Keeps the log configured while the page exists.
    CClientLoggerInit m_logInit;
    zavro::wizard::FolderSystem m_folderSystem;
    bool m_bFolderModified = false;
};
