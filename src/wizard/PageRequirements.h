#pragma once
// CPageRequirements: shows, one at a time, the notices due before the installation (a downgrade
// that blocks, an upgrade, interfering programs, no internet connection). Each "Continue" activates
// the page again for the next notice; with nothing left the page declines and the wizard moves on.

#include <QImage>
#include <future>

#include "wizard/RequirementNotices.h"
#include "wizard/StackedPage.h"

class CPageRequirements : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageRequirements(CInstallZAVROApp& app);
    ~CPageRequirements() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void OnOK() override;
    void OnCancel() override;
    bool QueryCancel() override { return true; }

    // The notice on the page now (None before the first one).
    zavro::wizard::Notice ShownNotice() const { return m_shown; }

private:
    // The result of the update-site check started at creation; waits for it the first time.
    void ApplyInternetCheck();

    std::future<bool> m_internetCheck;
    QImage m_noticePicture;
    zavro::wizard::Notice m_shown = zavro::wizard::Notice::None;
};
