/*
 * Adapts the installation dialog to the WizardDialog interface that start-up expects.
 * CreateInstallWizard builds one around the app object, and DoModal simply runs that dialog.
 */
#include "wizard/InstallWizard.h"

#include "wizard/InstallZAVRODlg.h"

namespace zavro::wizard {

namespace {
class InstallWizard : public app::WizardDialog {
public:
    explicit InstallWizard(CInstallZAVROApp& app) : m_dialog(app) {}
    int DoModal() override { return m_dialog.DoModal(); }

private:
    CInstallZAVRODlg m_dialog;
};
}  // namespace

std::unique_ptr<app::WizardDialog> CreateInstallWizard(CInstallZAVROApp& app) {
    return std::make_unique<InstallWizard>(app);
}

}  // namespace zavro::wizard
