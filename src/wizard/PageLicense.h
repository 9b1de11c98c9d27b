#pragma once
// CPageLicense: shows the end-user licence agreement, prints it, and moves on when accepted.

#include <string>

#include "wizard/StackedPage.h"

class CWebBrowser2;

class CPageLicense : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageLicense(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void OnOK() override;
    void OnPrint();

    // The agreement's address: the application language's agreement in the program's resources,
    // or the English one when the language has none.
    static std::string AgreementAddress(uint32_t language);
    CWebBrowser2* Browser() const { return m_pBrowser; }

private:
    CWebBrowser2* m_pBrowser = nullptr;
};
