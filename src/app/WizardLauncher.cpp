/*
 * Holds one process-wide wizard factory in a function-local static; registering replaces it, and
 * creating without one gives null.
 */
#include "app/WizardLauncher.h"

namespace zavro::app {

namespace {
WizardDialogFactory& Factory() {
    static WizardDialogFactory factory;
    return factory;
}
}  // namespace

void SetWizardDialogFactory(WizardDialogFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<WizardDialog> CreateWizardDialog(CInstallZAVROApp& app) {
    return Factory() ? Factory()(app) : nullptr;
}

}  // namespace zavro::app
