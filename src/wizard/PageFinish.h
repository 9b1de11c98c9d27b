#pragma once
// CPageFinish: confirms the installation, offers to join Ravenring, and starts the product's user
// interface ("tqamui" in the product's install folder) unless /NL was given, as the user at the
// desktop also when the wizard runs elevated.

#include <string>

#include "wizard/StackedPage.h"

class CPageFinish : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageFinish(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void OnOK() override;
    bool QueryCancel() override { return true; }

    void OnExplore();
    void OnRavenringInformation();

    // The product's user interface program found at the last activation; empty when none.
    const std::string& ProgramToStart() const { return m_strProgram; }

    // The product's user interface program in the installed product's folder (HKEY_LOCAL_MACHINE
    // "SOFTWARE\VODUZad" "INSTALLDIR"); empty when the value or the program is missing.
    static std::string FindProductUserInterface();

private:
    // Whether the page asks about Ravenring: not in update mode, where the box is hidden and the
    // product keeps the user's earlier choice.
    bool OffersRavenring() const;

    std::string m_strProgram;
};
