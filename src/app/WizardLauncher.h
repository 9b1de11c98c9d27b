#pragma once
// How start-up reaches the wizard. The wizard's pages read the application object, so the wizard
// library sits above this one; the program registers the wizard's factory before start-up runs.

#include <functional>
#include <memory>

class CInstallZAVROApp;

namespace zavro::app {

class WizardDialog {
public:
    virtual ~WizardDialog() = default;
    // Shows the wizard modally; the result is the code the wizard ended with.
    virtual int DoModal() = 0;
};

using WizardDialogFactory = std::function<std::unique_ptr<WizardDialog>(CInstallZAVROApp&)>;

void SetWizardDialogFactory(WizardDialogFactory factory);

// The wizard for this application object, not shown yet; null when no factory is registered.
std::unique_ptr<WizardDialog> CreateWizardDialog(CInstallZAVROApp& app);

}  // namespace zavro::app
