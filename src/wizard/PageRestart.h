#pragma once
// CPageRestart: asks for the restart the product installer needs, and arranges for the installer to
// open its finish page at the next logon. Neither Escape nor the close box leaves it.

#include "wizard/StackedPage.h"

class CPageRestart : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageRestart(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    bool QueryCancel() override { return false; }

    void OnRestart();
    void OnRestartLater();

    // What the page tells the user when the restart was refused with the system error code.
    std::string RestartFailureText(uint32_t error) const;

private:
    // The entry that brings the installer back on its finish page at the next logon.
    bool WriteRestartContinuation();
};
