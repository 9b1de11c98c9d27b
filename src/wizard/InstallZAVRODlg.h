#pragma once
// CInstallZAVRODlg: the installer's wizard window with its eight pages.

#include <QImage>
#include <cstdint>

#include "wizard/StackedDialog.h"

class CInstallZAVROApp;

// Page ids, which are also the pages' template ids.
inline constexpr uint32_t IDD_PAGE_WELCOME = 113;
inline constexpr uint32_t IDD_PAGE_LICENSE = 103;
inline constexpr uint32_t IDD_PAGE_REQUIREMENTS = 115;
inline constexpr uint32_t IDD_PAGE_PROGRESS = 104;
inline constexpr uint32_t IDD_PAGE_RESTART = 105;
inline constexpr uint32_t IDD_PAGE_FINISH = 106;
inline constexpr uint32_t IDD_PAGE_UPDATE = 111;
inline constexpr uint32_t IDD_PAGE_ERROR = 114;

class CInstallZAVRODlg : public TStackedDialog {
    Q_OBJECT
public:
    explicit CInstallZAVRODlg(CInstallZAVROApp& app, QWidget* parent = nullptr);

    // Creates the pages and shows the start page (once; DoModal runs it when it has not run).
    bool OnInitDialog();
    // Runs the wizard modally; the result is the code a page ended it with.
    int DoModal();

    // The page the command line's start-page number selects.
    static uint32_t StartPageFor(int32_t startPage, bool updateMode);

protected:
    TStackedPage* CreatePage(uint32_t id) override;

private:
    CInstallZAVROApp& m_app;
    bool m_bInitialized = false;
};
