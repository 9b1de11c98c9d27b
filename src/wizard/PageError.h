#pragma once
// CPageError: tells what went wrong (or, after an update that found nothing to do, the good news).
// Closing it leads on to the restart or finish page when the installation itself succeeded.

#include "wizard/StackedPage.h"

class CPageError : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageError(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void OnOK() override;
    void OnCancel() override { OnOK(); }

    // Filled by the progress page before it activates this page.
    void SetTexts(const std::string& title, const std::string& firstLine, const std::string& message);
    void ShowSupportLink(bool show);
    // One of the wizard's pictures by name ("problem", "finish").
    void SetPictureName(const std::string& name);
};
